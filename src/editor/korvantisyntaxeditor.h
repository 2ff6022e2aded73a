#pragma once

#include "editor/editorscripts.h"
#include "editor/editortext.h"
#include "editor/textbuffer.h"
#include "editor/webui/korvantiwebuicontrol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QStringList>

#include <deque>
#include <memory>

class QEventLoop;
class QPrinter;
class QTimer;
class EditorDropZone;
class SourcePrinter;

// The source editor: the Ace code editor in a web page. The control shows the
// text of a TextBuffer and applies every edit made in the page to it as it
// happens, checked once against the page's own report; it holds no text of
// its own. A document binds it to the document's buffer (setBuffer); until
// then it shows a buffer it made for itself. It keeps the page's selection
// and undo state, reports a pause in the edits (Change, a second after the
// last keystroke), selection, focus, folds, breakpoints and dropped files as
// signals, and offers find and replace, annotations, breakpoints, folds,
// editing and cursor commands, options, language modes, colour themes and
// source printing.
//
// While it has the keyboard focus the editor answers the Edit menu itself:
// Undo, Cut, Copy, Paste, Delete and Select All, and Find, Replace, Redo and
// Go to Line for menus that offer them. Copy and Cut act on the search field
// when it has the focus.
//
// Operations that need the page wait for its ready handshake in one of two
// ways, as each says: queued ones run once the page is ready, ready-only ones
// do nothing before. The text is never read from the page. Getters of what
// only the page knows (selection, caret, folds, history) read it through one
// gate: they answer their empty value before the handshake, or while another
// read waits; while one waits for the page no user input is handled, so
// nothing re-enters the caller.
class KorvantiSyntaxEditor : public KorvantiWebUIControl
{
    Q_OBJECT

public:
    // The language modes: the Ace mode names, plus Custom for a mode added with
    // AddMode and named by ModeName.
    enum class Modes {
        Abap = 0, Abc, Actionscript, Ada, ApacheConf, Applescript, Asciidoc, AssemblyX86, Autohotkey, Batchfile,
        Bro, CCpp, C9search, Cirru, Clojure, Cobol, Coffee, Coldfusion, Csharp, Css, Curly, D, Dart, Diff, Django,
        Dockerfile, Dot, Drools, Eiffel, Ejs, Elixir, Elm, Erlang, Forth, Fortran, Ftl, Gcode, Gherkin, Gitignore,
        Glsl, Gobstones, Golang, Groovy, Haml, Handlebars, Haskell, HaskellCabal, Haxe, Hjson, Html, HtmlElixir,
        HtmlRuby, Ini, Io, Jack, Jade, Java, Javascript, Json, Jsoniq, Jsp, Jsx, Julia, Kotlin, Latex, Lean, Less,
        Liquid, Lisp, LiveScript, Livescript, Logiql, Lsl, Lua, Luapage, Lucene, Makefile, Markdown, Mask, Matlab,
        Maze, Mel, MipsAssembler, Mipsassembler, Mushcode, Mysql, Nix, Nsis, Objectivec, Ocaml, Pascal, Perl,
        Pgsql, Php, PlainText, Powershell, Praat, Prolog, Properties, Protobuf, Python, R, Razor, Rdoc, Rhtml, Rst,
        Ruby, Rust, Sass, Scad, Scala, Scheme, Scss, Sh, Sjs, Smarty, Snippets, SoyTemplate, Space, Sql, Sqlserver,
        Stylus, Svg, Swift, Swig, Tcl, Tex, Text, Textile, Toml, Tsx, Twig, Typescript, Vala, Vbscript, Velocity,
        Verilog, Vhdl, Wollok, Xml, Tavlo, Xquery, Yaml,
        Custom,
    };
    Q_ENUM(Modes)

    // The colour themes: the Ace theme names, plus Custom for a theme added with
    // AddTheme and named by ThemeName.
    enum class Themes {
        Ambiance = 0, Chaos, Chrome, Clouds, CloudsMidnight, Cobalt, CrimsonEditor, Dawn, Dreamweaver, Eclipse,
        Github, IdleFingers, Iplastic, Katzenmilch, KrTheme, Kuroir, Merbivore, MerbivoreSoft, MonoIndustrial,
        Monokai, PastelOnDark, SolarizedDark, SolarizedLight, Sqlserver, Terminal, Textmate, Tomorrow,
        TomorrowNight, TomorrowNightBlue, TomorrowNightBright, TomorrowNightEighties, Twilight, VibrantInk, Xcode,
        Custom,
    };
    Q_ENUM(Themes)

    enum class AnnotationTypes { Info = 0, Warning = 1, Error = 2 };
    Q_ENUM(AnnotationTypes)

    // A fold as GetFolds reports it: its first row and the row after its last.
    struct FoldRange
    {
        qint64 start = 0;
        qint64 end = 0;
        bool operator==(const FoldRange &) const = default;
    };

    explicit KorvantiSyntaxEditor(QWidget *parent = nullptr);
    ~KorvantiSyntaxEditor() override;

    // The Ace name of a mode or theme; empty for Custom and for values outside
    // the tables.
    static QString ModeToString(Modes mode);
    static QString ThemeToString(Themes theme);

    // --- Text and selection ---------------------------------------------------
    // The buffer whose text the editor shows and edits.
    TextBuffer *buffer() const { return mBuffer; }
    // Shows `buffer`'s text from now on, and applies the page's edits to it;
    // the editor does not take it over (a buffer the editor made for itself
    // goes). Its text reaches the page as a text the owner set (see below),
    // or as the page's starting text before the handshake. When the buffer
    // goes first, the editor makes one of its own again, empty.
    void setBuffer(TextBuffer *buffer);
    // The whole text as the page holds it: the buffer's (an empty editor
    // holds ""). Nothing is read from the page. Before the handshake, the text
    // the page will start with.
    QString Text() const { return mBuffer->text(); }
    // Replaces the whole text in the buffer and the page, keeping its line
    // endings; raises no Change, and an edit the page reports from before it
    // took the text changes nothing and raises no Change either. Before the
    // handshake the page starts with it (and Undo cannot take it back).
    //
    // A change of the buffer made by its owner reaches the page the same way,
    // except that the page's selection keeps its offsets (a document's file
    // read again).
    void setText(const QString &text);
    // Edits made in the page before this call (keys typed a moment ago, in
    // a long text or on a busy machine) reach the buffer before it returns:
    // the page reports them and says so, which the call waits for without
    // handling user input (two seconds at most). Keys held for a page that
    // is not ready yet are waited for too (ten seconds at most). For the
    // commands that act on the text at once, as a save or a close does.
    void SettleEdits();
    // Whether the page takes the keys typed into it: once it holds the
    // text. Until then they wait, in order with the clicks into the page
    // (which place the caret), and reach it then.
    bool takesKeys() const { return mTakesKeys; }
    // Replaces the whole text as one step of the undo history that changes
    // only what differs: the caret keeps its place with nothing selected, and
    // Undo (the menu's or the page's own key) takes the step back and puts the
    // caret where it was, selecting nothing. Raises no Change. Before the
    // handshake it is the same as setText.
    void ReplaceText(const QString &text);
    // Selection start and length as offsets into Text() (UTF-16 units); the
    // length is negative when the selection runs backwards. 0 before the handshake.
    struct Selection
    {
        qint64 start = 0;
        qint64 length = 0;
    };
    // Both in one read of the page.
    Selection ReadSelection();
    qint64 SelStart();
    void setSelStart(qint64 start);
    qint64 SelLength();
    void setSelLength(qint64 length);
    // The selected text (read from the page); setting it replaces the selection.
    QString SelText();
    void setSelText(const QString &text);
    // Row and column (from 0) of the selection start.
    qint64 CurrentLine();
    qint64 CurrentColumn();
    // Whether the page's undo history holds a step; setting it does nothing.
    bool IsDirty();
    void setIsDirty(bool) {}
    // A line of the text (no page read); "" outside.
    QString GetLine(qint64 index) const { return mBuffer->line(index); }
    // Inserts at the cursor, replacing the selection (ready-only).
    virtual void InsertText(const QString &text);
    // Inserts whole lines before the selection's start row (ready-only).
    virtual void InsertLines(const QStringList &lines);

    // --- Undo history, find and replace -------------------------------------
    bool CanUndo();
    bool CanRedo();
    // Undo and redo act on the search field when it has the focus (ready-only).
    virtual void Undo();
    virtual void Redo();
    // Empties the undo history (queued).
    virtual void ClearHistory();
    // Selects the next match of the plain text from the selection on (ready-only);
    // FindAll, FindNext, FindPrev, Replace and ReplaceAll reuse its options.
    virtual void Find(const QString &text, bool backwards, bool wrap, bool caseSensitive, bool wholeWord);
    virtual void FindAll(const QString &text);
    virtual void FindNext();
    virtual void FindPrev();
    virtual void Replace(const QString &text);
    virtual void ReplaceAll(const QString &text);

    // --- Clipboard and edit menu ---------------------------------------------
    // Each menu handler runs its operation and answers true (handled).
    // Copy puts the selection as the page holds it on the clipboard once the
    // page answers; nothing waits for it.
    virtual void Copy();
    virtual void Cut();
    virtual void Paste();
    virtual void Delete();
    virtual void SelectAll();
    virtual void DeselectAll();
    bool EditCopy_Action();
    bool EditCut_Action();
    bool EditPaste_Action();
    bool EditSelectAll_Action();
    bool EditDelete_Action();
    bool EditFind_Action();
    bool EditGotoLine_Action();
    bool EditRedo_Action();
    bool EditReplace_Action();
    bool EditUndo_Action();

    // --- Cursor and selection commands (ready-only unless marked) -------------
    virtual void CenterSelection();  // queued
    virtual void GotoLine(qint64 line); // ready-only; lines count from 1
    virtual void GotoPageDown();
    virtual void GotoPageUp();
    virtual void MatchingExpandTo(); // queued
    virtual void MatchingJumpTo();   // queued
    virtual void NavigateDown(qint64 count);
    virtual void NavigateEnd();
    virtual void NavigateLeft(qint64 count);
    virtual void NavigateLineEnd();
    virtual void NavigateLineStart();
    virtual void NavigateRight(qint64 count);
    virtual void NavigateStart();
    virtual void NavigateTo(qint64 row, qint64 column);
    virtual void NavigateUp(qint64 count);
    virtual void NavigateWordLeft();
    virtual void NavigateWordRight();
    virtual void SelectDown();      // queued
    virtual void SelectLine();
    virtual void SelectPageDown();  // queued
    virtual void SelectPageUp();    // queued
    virtual void SelectToEnd();     // queued
    virtual void SelectToStart();   // queued
    virtual void SelectUp();        // queued
    virtual void SelectWord();
    virtual void SelectWordLeft();
    virtual void SelectWordRight();

    // --- Editing commands and panels (queued unless marked) ------------------
    virtual void CommentToggle();
    virtual void CommentBlockToggle();
    virtual void Indent();  // ready-only
    virtual void Outdent(); // ready-only
    virtual void SelectionCopyLinesDown();
    virtual void SelectionCopyLinesUp();
    virtual void SelectionDuplicate();
    virtual void SelectionLowercase();
    virtual void SelectionUppercase();
    virtual void SelectionModifyNumber(qint64 amount);
    virtual void SelectionMoveLines(); // downwards
    virtual void SelectionMoveLinesUp();
    virtual void SelectionSplitLine();
    virtual void SelectionTranspose();
    virtual void SelectionTransposeLetters();
    virtual void ShowFind();                          // ready-only
    virtual void ShowReplace();                       // ready-only
    virtual void ShowGotoLine(const QString &prompt); // ready-only
    virtual void ShowSettingsMenu();
    virtual void ShowShortcutsMenu();

    // --- Annotations -----------------------------------------------------------
    virtual void AddAnnotation(qint64 row, const QString &text, AnnotationTypes type);
    // Removes the first annotation of the row.
    virtual void RemoveAnnotation(qint64 row);
    virtual void ClearAnnotations(); // queued

    // --- Breakpoints and folds ------------------------------------------------
    virtual void AddBreakpoint(qint64 row);    // ready-only
    virtual void RemoveBreakpoint(qint64 row); // ready-only
    virtual void ClearBreakpoints();           // ready-only
    // Whether the row carries a breakpoint (no page read).
    virtual bool IsBreakpoint(qint64 row) const;
    virtual void Fold();      // queued
    virtual void Unfold();    // queued
    virtual void FoldAll();   // queued
    virtual void UnfoldAll(); // queued
    // The page's folds, in its order; empty when it cannot be read.
    QList<FoldRange> GetFolds();
    bool IsRowFolded(qint64 row);

    // --- Modes and themes -----------------------------------------------------
    // Like the options, Mode and Theme are chosen at once when the page is
    // ready, else by the page's set-up.
    Modes Mode() const { return mMode; }
    void setMode(Modes mode);
    QString ModeName() const { return mModeName; }
    void setModeName(const QString &name);
    Themes Theme() const { return mTheme; }
    void setTheme(Themes theme);
    QString ThemeName() const { return mThemeName; }
    void setThemeName(const QString &name);
    // Registers a custom mode: `script` defines the Ace module "ace/mode/<name>".
    // The first script under a name stays.
    virtual void AddMode(const QString &name, const QString &script);
    // Registers a custom theme: `script` defines "ace/theme/<name>".
    virtual void AddTheme(const QString &name, const QString &script);

    // --- Options ----------------------------------------------------------------
    // Each setter keeps the value and applies it in the page: at once when the
    // page is ready, else with the page's set-up (EditorScripts::options()).
    bool Autocomplete() const { return mOptions.autocomplete; }
    void setAutocomplete(bool value);
    bool AutoMatching() const { return mOptions.autoMatching; }
    void setAutoMatching(bool value);
    bool DisplayIndentGuides() const { return mOptions.displayIndentGuides; }
    void setDisplayIndentGuides(bool value);
    // Whether the text can be edited; a disabled editor still scrolls and selects.
    bool Enabled() const { return mOptions.enabled; }
    void setEnabled(bool value);
    bool FadeFoldWidgets() const { return mOptions.fadeFoldWidgets; }
    void setFadeFoldWidgets(bool value);
    bool FileDropAllowed() const { return mOptions.fileDropAllowed; }
    void setFileDropAllowed(bool value);
    // Captions of the drop zone (markup allowed).
    QString FileDropCaption() const { return mOptions.fileDropCaption; }
    void setFileDropCaption(const QString &value);
    QString FileDropCaptionWorking() const { return mOptions.fileDropCaptionWorking; }
    void setFileDropCaptionWorking(const QString &value);
    QString FontFamily() const { return mOptions.fontFamily; }
    void setFontFamily(const QString &value);
    qint64 FontSize() const { return mOptions.fontSize; }
    void setFontSize(qint64 value);
    qint64 PrintMarginColumn() const { return mOptions.printMarginColumn; }
    void setPrintMarginColumn(qint64 value);
    bool ShowFoldWidgets() const { return mOptions.showFoldWidgets; }
    void setShowFoldWidgets(bool value);
    bool ShowGutter() const { return mOptions.showGutter; }
    void setShowGutter(bool value);
    bool ShowInvisibles() const { return mOptions.showInvisibles; }
    void setShowInvisibles(bool value);
    bool ShowPrintMargin() const { return mOptions.showPrintMargin; }
    void setShowPrintMargin(bool value);
    qint64 TabSize() const { return mOptions.tabSize; }
    void setTabSize(qint64 value);
    bool UseSoftTabs() const { return mOptions.useSoftTabs; }
    void setUseSoftTabs(bool value);
    bool WordWrap() const { return mOptions.wordWrap; }
    void setWordWrap(bool value);

    // --- Focus -------------------------------------------------------------------
    // Gives the control the keyboard focus and, once the page is ready, the
    // code editor inside it 10 ms later.
    void SetFocus();

    // --- Printing and export ------------------------------------------------------
    // Prints the text as coloured source, titled `title`, through the print
    // dialog once the print page has loaded. Returns at once.
    void PrintDocument(const QString &title);
    // The same page saved as PDF to a file the user chooses, which is then shown
    // in the file manager (a failed write is shown to the user). Returns at once.
    void PrintToPDF(const QString &title);
    // Writes a page that shows the text read-only in Ace and prints itself,
    // opens it with the system, and returns its file.
    QString PrintDocument1(const QString &title, Themes theme, bool wordWrap, bool landscape);
    // Ace's static highlighting of the text as HTML, with its style sheet in
    // front when asked; "" when the page gives no answer.
    QString toHTML(bool withStyle);

Q_SIGNALS:
    void BreakpointAdded(qint64 row);
    void BreakpointRemoved(qint64 row);
    // The text was edited in the page and has been still for 1000 ms since;
    // the buffer holds it. Not raised for texts the host sets. Each edit
    // itself reaches the buffer at once (TextBuffer::edited); a text the page
    // had to send whole comes as one edit replacing all there was.
    void Change();
    // A file was dropped on the editor's drop zone: its name and its text.
    void FileDropped(const QString &name, const QString &text);
    void FoldAdded(qint64 startRow, qint64 endRow);
    void FoldRemoved(qint64 startRow, qint64 endRow);
    // The selection moved, or the selected text changed.
    void SelChange();

protected:
    // Asks for the printer to print on; false when the user cancels. Tests
    // answer without a dialog.
    virtual bool choosePrinter(QPrinter &printer);

    QString SetupHeader() override;
    QString SetupHTML() override;
    QString SetupJavascriptFramework() override;
    void ControlReady() override;
    void DebugMessage(MessageLevels level, const QString &message) override;
    void ExecuteEvent(const QString &name, const QJsonValue &content) override;
    void FileURLDropped(const QString &url) override;
    void HandleFocusReceived() override;
    void HandleFocusLost() override;
    bool userInput(QEvent *event) override;
    bool keyDown(QKeyEvent *event) override;

private:
    // Focuses the code editor in the page (once the page is ready; before,
    // the request waits with the other scripts).
    void internal_setFocus();

    // A page event's handler, and how many arguments (entries of the event's
    // content array) it reads at least.
    struct PageEvent
    {
        qsizetype arguments = 0;
        void (*handler)(KorvantiSyntaxEditor &editor, const QJsonArray &arguments) = nullptr;
    };
    static const QHash<QString, PageEvent> &pageEvents();


    // The one gate through which the page is read: nothing before the
    // handshake, and nothing while another read waits.
    QVariant readPage(const QString &script);
    // Whether the host set a text the page has not confirmed yet: an edit
    // or a change the page reports meanwhile was made in the text replaced,
    // and is dropped.
    bool replacedSinceSent() const { return mTextsApplied < mTextsSent; }
    // The page's report of its edits, or of its whole text.
    void takeEdits(const QJsonArray &arguments);
    void takeWholeText(const QString &text);
    // The buffer and the page's text disagree: it is logged, and the page
    // sends its whole text, until which its edits are passed over. The one
    // way back into step.
    void askForWholeText(const QString &why);
    // A change of the buffer: the editor's own are in the page already; the
    // owner's reach the page.
    void bufferEdited();
    void bufferDestroyed(QObject *buffer);
    // Sends the buffer's text to the page by `script` (EditorScripts::setText
    // and kin), as text number mTextsSent.
    void sendText(QString (*script)(const QString &, qint64));
    // The page holds the text it started with: the keys and clicks held for
    // it go in, in order, and then it takes the keys as they come.
    void handOverInput();
    void sendWhenReady(const QString &script);
    void sendWhenReady(const QStringList &lines);
    // A change the editor makes to its buffer (the page has it, or is sent it).
    template <typename Write>
    auto writeBuffer(Write write);
    void run(EditorScripts::Command command);
    template <typename T>
    void setOption(T EditorScripts::Options::*member, const T &value);
    void UpdateSelPos();
    void UpdateAnnotations();
    static QString AnnotationTypeToString(AnnotationTypes type);
    void InternalAddBreakpoint(qint64 row);
    void InternalRemoveBreakpoint(qint64 row);
    void InternalClearBreakpoints();
    void updateCustomMode();
    void updateCustomTheme();

    // The text, shown and edited here, held by the buffer's owner.
    TextBuffer *mBuffer = nullptr;
    // The editor is changing its buffer.
    bool mWritingBuffer = false;
    // The page edited the text since the last Change or set.
    bool mEditedSinceChange = false;
    // The kept text is known to differ from the page's: its whole text is asked for.
    bool mAwaitingText = false;
    // A read of the page waits for its answer.
    bool mReadingPage = false;
    // Settlings asked of the page, and the last it confirmed.
    qint64 mSettlesSent = 0;
    qint64 mSettled = 0;
    // The wait for the last settling, while it runs.
    QEventLoop *mSettling = nullptr;
    // Texts the host set in the page, and the last one the page confirmed.
    qint64 mTextsSent = 0;
    qint64 mTextsApplied = 0;
    // The text the page starts with, once ready: the keys wait for it.
    qint64 mStartingText = 0;
    bool mTakesKeys = false;
    // Keys and clicks before the page took them, in order.
    std::deque<std::unique_ptr<QEvent>> mHeldInput;
    bool mHandingOver = false;
    // A held click placing the caret in the page, and the number of the last.
    bool mPlacingCaret = false;
    qint64 mClicksSent = 0;
    // Cached state: the page's selection and undo flags as last known.
    qint64 mSelStart = 0;
    qint64 mSelLength = 0;
    QString mSelText;
    // The number of the host's last request about the clipboard to the page:
    // each differs from the one before, as the control passes over a packet
    // that repeats another within a third of a second.
    qint64 mClipboardAsks = 0;
    bool mCanUndo = false;
    bool mCanRedo = false;
    bool focusOnSearch = false;
    bool mHasFocus = false;
    QElapsedTimer lastFocusLost;
    bool isCheckingFold = false;

    EditorScripts::Options mOptions;

    Modes mMode = Modes::Abap;
    QString mModeName;
    Themes mTheme = Themes::Ambiance;
    QString mThemeName;
    QList<QPair<QString, QString>> modeCustomScripts;
    QList<QPair<QString, QString>> themeCustomScripts;

    QList<EditorScripts::Annotation> Annotations;
    QList<qint64> Breakpoints;

    SourcePrinter *mPrinter;
    EditorDropZone *mDropZone;
};
