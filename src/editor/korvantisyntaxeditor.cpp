#include "editor/korvantisyntaxeditor.h"

#include "editor/sourceprinter.h"
#include "editor/sourceprintpage.h"
#include "editor/webui/pagetext.h"
#include "platform/menuhandlers.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <utility>

namespace {

const QString modeNames[] = {
    "abap", "abc", "actionscript", "ada", "apache_conf", "applescript", "asciidoc", "assembly_x86", "autohotkey",
    "batchfile", "bro", "c_cpp", "c9search", "cirru", "clojure", "cobol", "coffee", "coldfusion", "csharp", "css",
    "curly", "d", "dart", "diff", "django", "dockerfile", "dot", "drools", "eiffel", "ejs", "elixir", "elm",
    "erlang", "forth", "fortran", "ftl", "gcode", "gherkin", "gitignore", "glsl", "gobstones", "golang", "groovy",
    "haml", "handlebars", "haskell", "haskell_cabal", "haxe", "hjson", "html", "html_elixir", "html_ruby", "ini",
    "io", "jack", "jade", "java", "javascript", "json", "jsoniq", "jsp", "jsx", "julia", "kotlin", "latex", "lean",
    "less", "liquid", "lisp", "live_script", "livescript", "logiql", "lsl", "lua", "luapage", "lucene", "makefile",
    "markdown", "mask", "matlab", "maze", "mel", "mips_assembler", "mipsassembler", "mushcode", "mysql", "nix",
    "nsis", "objectivec", "ocaml", "pascal", "perl", "pgsql", "php", "plain_text", "powershell", "praat", "prolog",
    "properties", "protobuf", "python", "r", "razor", "rdoc", "rhtml", "rst", "ruby", "rust", "sass", "scad",
    "scala", "scheme", "scss", "sh", "sjs", "smarty", "snippets", "soy_template", "space", "sql", "sqlserver",
    "stylus", "svg", "swift", "swig", "tcl", "tex", "text", "textile", "toml", "tsx", "twig", "typescript", "vala",
    "vbscript", "velocity", "verilog", "vhdl", "wollok", "xml", "tavlo", "xquery", "yaml",};
static_assert(sizeof(modeNames) / sizeof(modeNames[0]) == 143);

const QString themeNames[] = {
    "ambiance", "chaos", "chrome", "clouds", "clouds_midnight", "cobalt", "crimson_editor", "dawn", "dreamweaver",
    "eclipse", "github", "idle_fingers", "iplastic", "katzenmilch", "kr_theme", "kuroir", "merbivore",
    "merbivore_soft", "mono_industrial", "monokai", "pastel_on_dark", "solarized_dark", "solarized_light",
    "sqlserver", "terminal", "textmate", "tomorrow", "tomorrow_night", "tomorrow_night_blue",
    "tomorrow_night_bright", "tomorrow_night_eighties", "twilight", "vibrant_ink", "xcode",};
static_assert(sizeof(themeNames) / sizeof(themeNames[0]) == 34);

// Empties the page's undo history. Ace hands edits to its undo manager a
// moment after they happen, so pending ones are handed over first; otherwise a
// text set just before would land in the emptied history.
const QString clearHistoryScript = QStringLiteral("window.marvolinClearHistory();");

// A page call: "function(arguments);".
QString call(const QString &function, const QString &arguments)
{
    return function + QLatin1Char('(') + arguments + QStringLiteral(");");
}

QString boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString decodeBase64Text(const QJsonValue &value)
{
    return QString::fromUtf8(QByteArray::fromBase64(value.toString().toLatin1()));
}

} // namespace

KorvantiSyntaxEditor::KorvantiSyntaxEditor(QWidget *parent)
    : KorvantiWebUIControl(parent)
    , mPrinter(new SourcePrinter(this, [this](QPrinter &printer) { return choosePrinter(printer); }))
{
    const QList<QPair<QString, MenuHandlers::Handler>> handlers{
        {QStringLiteral("EditCopy"), [this]() { return EditCopy_Action(); }},
        {QStringLiteral("EditCut"), [this]() { return EditCut_Action(); }},
        {QStringLiteral("EditPaste"), [this]() { return EditPaste_Action(); }},
        {QStringLiteral("EditSelectAll"), [this]() { return EditSelectAll_Action(); }},
        {QStringLiteral("EditDelete"), [this]() { return EditDelete_Action(); }},
        // The menu's Delete item: a web view has no handling of its own here,
        // so it removes the selection like Delete.
        {QStringLiteral("EditClear"), [this]() { return EditDelete_Action(); }},
        {QStringLiteral("EditFind"), [this]() { return EditFind_Action(); }},
        {QStringLiteral("EditGotoLine"), [this]() { return EditGotoLine_Action(); }},
        {QStringLiteral("EditRedo"), [this]() { return EditRedo_Action(); }},
        {QStringLiteral("EditReplace"), [this]() { return EditReplace_Action(); }},
        {QStringLiteral("EditUndo"), [this]() { return EditUndo_Action(); }},
    };
    for (const auto &handler : handlers)
        MenuHandlers::AddMenuHandler(this, handler.first, handler.second);
}

KorvantiSyntaxEditor::~KorvantiSyntaxEditor()
{
    mPrinter->close();
}

QString KorvantiSyntaxEditor::ModeToString(Modes mode)
{
    const int value = int(mode);
    return value >= 0 && value < int(std::size(modeNames)) ? modeNames[value] : QString();
}

QString KorvantiSyntaxEditor::ThemeToString(Themes theme)
{
    const int value = int(theme);
    return value >= 0 && value < int(std::size(themeNames)) ? themeNames[value] : QString();
}

QVariant KorvantiSyntaxEditor::readPage(const QString &script)
{
    if (!isReady())
        return {};
    return executeJavaScriptSync(script, 5000, QEventLoop::ExcludeUserInputEvents);
}

void KorvantiSyntaxEditor::sendWhenReady(const QString &script)
{
    if (isReady())
        ExecuteJS(script);
}

// --- Page set-up ----------------------------------------------------------------

QString KorvantiSyntaxEditor::SetupHeader()
{
    const QString bundle = AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/ace-bundle.js")));
    const QString page = AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/editor.js")));
    if (bundle.isEmpty() || page.isEmpty())
        throw RuntimeException(QStringLiteral("The editor's scripts are missing from %1.").arg(SpecialFolders::resources()));
    // Modes, themes, snippets and key bindings load from the library's folder
    // when first chosen.
    const QString acePath = scriptString(resourceUrl(QStringLiteral("web/ace/src-noconflict")));
    QString paths;
    for (const char *option : {"basePath", "modePath", "themePath", "workerPath"})
        paths += QStringLiteral("ace.config.set('%1', %2);").arg(QLatin1String(option), acePath);
    return QStringLiteral("<style>") + resourceText(QStringLiteral("editor/editor.css")) + QStringLiteral("</style>\n")
        + bundle + QStringLiteral("<script>") + paths + QStringLiteral("</script>") + page;
}

QString KorvantiSyntaxEditor::SetupHTML()
{
    // The page starts empty; the text arrives with the state sent once the page
    // is ready.
    Lines = mContent.split(QLatin1Char('\n'));
    return QStringLiteral("<div id='editor' style='z-index:1;position:absolute;left:0;top:0;width:100%;height:100%;'>"
                          "</div><div id='dropzone'><div id='dropzone-overlay'></div><div id='dropzone-caption'></div>"
                          "</div>");
}

QString KorvantiSyntaxEditor::SetupJavascriptFramework()
{
    QJsonObject options;
    options.insert(QStringLiteral("contentId"), objectName());
    options.insert(QStringLiteral("theme"), ThemeToString(mTheme));
    options.insert(QStringLiteral("mode"), ModeToString(mMode));
    options.insert(QStringLiteral("readOnly"), !mEnabled);
    options.insert(QStringLiteral("wordWrap"), mWordWrap);
    options.insert(QStringLiteral("tabSize"), mTabSize);
    options.insert(QStringLiteral("useSoftTabs"), mUseSoftTabs);
    options.insert(QStringLiteral("displayIndentGuides"), mDisplayIndentGuides);
    options.insert(QStringLiteral("autocomplete"), mAutoComplete);
    options.insert(QStringLiteral("autoMatching"), mEnableBehaviours);
    options.insert(QStringLiteral("fontFamily"), mFontFamily);
    options.insert(QStringLiteral("fontSize"), mFontSize);
    options.insert(QStringLiteral("fadeFoldWidgets"), mFadeFoldWidgets);
    options.insert(QStringLiteral("showFoldWidgets"), mShowFoldWidgets);
    options.insert(QStringLiteral("showGutter"), mShowGutter);
    options.insert(QStringLiteral("showInvisibles"), mShowInvisibles);
    options.insert(QStringLiteral("showPrintMargin"), mShowPrintMargin);
    options.insert(QStringLiteral("printMarginColumn"), mPrintMarginColumn);
    options.insert(QStringLiteral("allowFileDrop"), mAllowFileDrop);
    options.insert(QStringLiteral("fileDropCaption"), mFileDropCaption);
    options.insert(QStringLiteral("fileDropCaptionWorking"), mFileDropCaptionWorking);
    QString script = QStringLiteral("marvolinSetupEditor(")
        + QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)) + QStringLiteral(");");
    for (const auto &mode : std::as_const(modeCustomScripts))
        script += QLatin1Char('\n') + mode.second;
    for (const auto &theme : std::as_const(themeCustomScripts))
        script += QLatin1Char('\n') + theme.second;
    return script;
}

void KorvantiSyntaxEditor::ControlReady()
{
    setText(mContent);
    // The text the page starts with is where its history begins: one Undo must
    // not empty a document that was just opened.
    ExecuteJS(clearHistoryScript);
    mCanUndo = false;
    mCanRedo = false;
    setEnabled(mEnabled);
    setMode(mMode);
    setSelLength(mSelLength);
    setSelStart(mSelStart);
    setTabSize(mTabSize);
    setTheme(mTheme);
    setWordWrap(mWordWrap);
}

void KorvantiSyntaxEditor::DebugMessage(MessageLevels, const QString &)
{
    // Page failures are the page's business; the host is not told.
}

void KorvantiSyntaxEditor::FileURLDropped(const QString &)
{
    // A file dropped outside the drop zone is neither opened nor reported.
}

// --- Page events -----------------------------------------------------------------

const QHash<QString, KorvantiSyntaxEditor::PageEvent> &KorvantiSyntaxEditor::pageEvents()
{
    // Keyed by the event's name in lower case. "cursorPos" and "toHTML"
    // change nothing the control reads (the getters ask the page), so they
    // have no handler.
    static const QHash<QString, PageEvent> events{
        {QStringLiteral("change"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (editor.replacedSinceSent())
                 return;
             const QString text = decodeBase64Text(arguments.at(0));
             if (text == editor.mReportedText)
                 return;
             editor.mReportedText = text;
             editor.mContent = text;
             editor.Lines = text.split(QLatin1Char('\n'));
             Q_EMIT editor.Change();
         }}},
        {QStringLiteral("historystate"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.mCanUndo = arguments.at(0).toBool();
             editor.mCanRedo = arguments.at(1).toBool();
         }}},
        {QStringLiteral("selectionstate"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (editor.isCheckingFold)
                 return;
             const qint64 start = arguments.at(0).toInteger();
             qint64 length = 0;
             // Offsets no text has cannot make a selection.
             if (qSubOverflow(arguments.at(1).toInteger(), start, &length))
                 return;
             if (start != editor.mSelStart || length != editor.mSelLength) {
                 editor.mSelStart = start;
                 editor.mSelLength = length;
                 Q_EMIT editor.SelChange();
             }
         }}},
        {QStringLiteral("seltextchange"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             if (editor.isCheckingFold)
                 return;
             const QString text = decodeBase64Text(arguments.at(0));
             if (text != editor.mSelText) {
                 editor.mSelText = text;
                 Q_EMIT editor.SelChange();
             }
         }}},
        {QStringLiteral("focus"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             editor.mHasFocus = true;
             editor.QWidget::setFocus();
         }}},
        {QStringLiteral("blur"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             // A blur right after the view lost focus is that same loss, reported already.
             if (editor.lastFocusLost.isValid() && editor.lastFocusLost.elapsed() <= 100)
                 return;
             const bool hadFocus = std::exchange(editor.mHasFocus, false);
             if (hadFocus)
                 Q_EMIT editor.FocusLost();
         }}},
        {QStringLiteral("focusshift"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.focusOnSearch = arguments.at(0).toBool();
         }}},
        {QStringLiteral("forcopy"), {1, [](KorvantiSyntaxEditor &, const QJsonArray &arguments) {
             QGuiApplication::clipboard()->setText(PageText::withLineEndings(arguments.at(0).toString(), QStringLiteral("\n")));
         }}},
        {QStringLiteral("changefold"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             // A range that cannot be read is passed over silently.
             const QJsonObject range = QJsonDocument::fromJson(arguments.at(1).toString().toUtf8()).object();
             const QJsonValue start = range.value(QLatin1String("start"));
             const QJsonValue end = range.value(QLatin1String("end"));
             if (!start.toObject().contains(QLatin1String("row")) || !end.toObject().contains(QLatin1String("row")))
                 return;
             const qint64 first = start.toObject().value(QLatin1String("row")).toInteger();
             const qint64 last = end.toObject().value(QLatin1String("row")).toInteger();
             if (arguments.at(0).toString().compare(QLatin1String("add"), Qt::CaseInsensitive) == 0)
                 Q_EMIT editor.FoldAdded(first, last);
             else
                 Q_EMIT editor.FoldRemoved(first, last);
         }}},
        {QStringLiteral("addbreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             editor.InternalAddBreakpoint(row);
             Q_EMIT editor.BreakpointAdded(row);
         }}},
        {QStringLiteral("clearbreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             editor.InternalRemoveBreakpoint(row);
             Q_EMIT editor.BreakpointRemoved(row);
         }}},
        {QStringLiteral("changebreakpoint"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             const qint64 row = arguments.at(0).toInteger();
             if (editor.IsBreakpoint(row)) {
                 editor.InternalRemoveBreakpoint(row);
                 Q_EMIT editor.BreakpointRemoved(row);
             } else {
                 editor.InternalAddBreakpoint(row);
                 Q_EMIT editor.BreakpointAdded(row);
             }
         }}},
        {QStringLiteral("dragenter"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (!editor.dragTimer) {
                 editor.dragTimer = new QTimer(&editor);
                 editor.dragTimer->setInterval(100);
                 connect(editor.dragTimer, &QTimer::timeout, &editor, &KorvantiSyntaxEditor::dragTimer_Action);
             }
             // A new drag: whatever an earlier drop was reading is over.
             editor.loadingFile = false;
             editor.dragTimer->start();
         }}},
        {QStringLiteral("loadingfile"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             editor.loadingFile = true;
             if (editor.dragTimer)
                 editor.dragTimer->stop();
         }}},
        {QStringLiteral("filedrop"), {2, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.loadingFile = false;
             Q_EMIT editor.FileDropped(arguments.at(0).toString(), arguments.at(1).toString());
             if (editor.dragTimer)
                 editor.dragTimer->stop();
             editor.ExecuteJS(QStringLiteral("hideDropZone();"));
         }}},
        {QStringLiteral("tabpress"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (editor.mMode == Modes::Php || editor.mMode == Modes::Html)
                 editor.Indent();
         }}},
        {QStringLiteral("isdirty"), {0, [](KorvantiSyntaxEditor &editor, const QJsonArray &) {
             if (!editor.replacedSinceSent())
                 Q_EMIT editor.Edited();
         }}},
        {QStringLiteral("textset"), {1, [](KorvantiSyntaxEditor &editor, const QJsonArray &arguments) {
             editor.mTextsApplied = qMax(editor.mTextsApplied, arguments.at(0).toInteger());
         }}},
    };
    return events;
}

void KorvantiSyntaxEditor::ExecuteEvent(const QString &name, const QJsonValue &content)
{
    const auto event = pageEvents().constFind(name.toLower());
    if (event == pageEvents().constEnd())
        return;
    // An event short of the arguments its handler reads is passed over.
    const QJsonArray arguments = content.toArray();
    if (event->arguments > 0 && (!content.isArray() || arguments.size() < event->arguments))
        return;
    event->handler(*this, arguments);
}

void KorvantiSyntaxEditor::dragTimer_Action()
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    const bool overEditor = pointer.x() >= 0 && pointer.x() <= width() && pointer.y() >= 0 && pointer.y() <= height();
    if (!overEditor && !loadingFile)
        ExecuteJS(QStringLiteral("hideDropZone();"));
}

// --- Focus and keys ----------------------------------------------------------------

void KorvantiSyntaxEditor::internal_setFocus()
{
    ExecuteJS(QStringLiteral("window.editor.focus();"));
}

void KorvantiSyntaxEditor::HandleFocusReceived()
{
    internal_setFocus();
    mHasFocus = true;
    Q_EMIT FocusReceived();
}

void KorvantiSyntaxEditor::HandleFocusLost()
{
    mHasFocus = false;
    lastFocusLost.start();
    Q_EMIT FocusLost();
}

void KorvantiSyntaxEditor::SetFocus()
{
    QWidget::setFocus();
    if (isReady())
        executeJavaScript(QStringLiteral("setTimeout(()=>{window.editor.focus();},10);"));
}

bool KorvantiSyntaxEditor::keyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Tab || event->modifiers() != Qt::NoModifier)
        return false;
    if (mMode != Modes::Php && mMode != Modes::Html)
        return false;
    if (mUseSoftTabs)
        InsertText(QString(qMax<qint64>(mTabSize, 0), QLatin1Char(' ')));
    else
        InsertText(QStringLiteral("\t"));
    return true;
}

// --- Text and selection -------------------------------------------------------------

QString KorvantiSyntaxEditor::Text()
{
    // Before the page is ready the kept copy is the text: answering "" there
    // would let a save made while the page loads empty the user's file.
    const QVariant answer = readPage(QStringLiteral("window?.editor?.getValue();"));
    if (answer.typeId() == QMetaType::QString) {
        mContent = answer.toString();
        Lines = mContent.split(QLatin1Char('\n'));
    }
    return mContent;
}

void KorvantiSyntaxEditor::setText(const QString &text)
{
    mContent = text;
    mReportedText = text;
    if (!isReady())
        return;
    // The text travels as a JSON string, so it reaches the page with its own
    // line endings, which the page's document then keeps. The page answers
    // with the text's number once it holds it: what it reported before that
    // answer was about the text this one replaced.
    ++mTextsSent;
    ExecuteJS(QStringLiteral("window.settingValue = true;try {window.editor.setValue(") + scriptString(text)
              + QStringLiteral(");} finally {window.settingValue = false;window.triggerServerEvent('textset', [")
              + number(mTextsSent) + QStringLiteral("]);}"));
}

// Reads [start, length] of the page's selection into one of the two caches;
// an answer that is not exactly that leaves the cache as it was.
void KorvantiSyntaxEditor::readSelection(bool start)
{
    const QVariant answer = readPage(QStringLiteral(
        "var range = editor.getSelectionRange();var session = editor.getSession();"
        "var startIndex = session.getDocument().positionToIndex(range.start);"
        "var endIndex = session.getDocument().positionToIndex(range.end);"
        "var result = [startIndex, endIndex - startIndex];JSON.stringify(result);"));
    const QJsonArray result = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
    if (result.size() != 2)
        return;
    if (start)
        mSelStart = result.at(0).toInteger();
    else
        mSelLength = result.at(1).toInteger();
}

qint64 KorvantiSyntaxEditor::SelStart()
{
    if (!isReady())
        return 0;
    readSelection(true);
    return mSelStart;
}

qint64 KorvantiSyntaxEditor::SelLength()
{
    if (!isReady())
        return 0;
    readSelection(false);
    return mSelLength;
}

void KorvantiSyntaxEditor::setSelStart(qint64 start)
{
    mSelStart = start;
    UpdateSelPos();
}

void KorvantiSyntaxEditor::setSelLength(qint64 length)
{
    mSelLength = length;
    UpdateSelPos();
}

void KorvantiSyntaxEditor::UpdateSelPos()
{
    if (!isReady())
        return;
    ExecuteJS(QStringList{
        QStringLiteral("var rangeStart = window.editor.getSession().getDocument().indexToPosition(")
            + number(mSelStart) + QStringLiteral(");"),
        QStringLiteral("var rangeEnd = window.editor.getSession().getDocument().indexToPosition(")
            + number(mSelStart + mSelLength) + QStringLiteral(");"),
        QStringLiteral("window.editor.getSelection().setSelectionRange({start: {row: rangeStart.row,column: "
                       "rangeStart.column},end: {row: rangeEnd.row,column: rangeEnd.column}});"),
    });
}

QString KorvantiSyntaxEditor::SelText()
{
    if (!isReady())
        return {};
    mSelText = readPage(QStringLiteral("window.editor.getSelectedText();")).toString();
    return mSelText;
}

void KorvantiSyntaxEditor::setSelText(const QString &text)
{
    mSelText = text;
    sendWhenReady(QStringLiteral("window.editor.getSession().replace(window.editor.getSelection().getRange(), ")
                  + scriptString(text) + QStringLiteral(");"));
}

qint64 KorvantiSyntaxEditor::CurrentLine()
{
    return readPage(QStringLiteral("var selRange = window.editor.selection.getRange();selRange.start.row.toString(10);"))
        .toString()
        .toLongLong();
}

qint64 KorvantiSyntaxEditor::CurrentColumn()
{
    return readPage(
               QStringLiteral("var selRange = window.editor.selection.getRange();selRange.start.column.toString(10);"))
        .toString()
        .toLongLong();
}

bool KorvantiSyntaxEditor::IsDirty()
{
    return CanUndo();
}

QString KorvantiSyntaxEditor::GetLine(qint64 index) const
{
    return index >= 0 && index < Lines.size() ? Lines.at(index) : QString();
}

void KorvantiSyntaxEditor::InsertText(const QString &text)
{
    sendWhenReady(call(QStringLiteral("window.editor.insert"), scriptString(text)));
}

void KorvantiSyntaxEditor::InsertLines(const QStringList &lines)
{
    if (!isReady() || lines.isEmpty())
        return;
    // A line with line breaks in it goes in as the lines it holds: the page's
    // document keeps one line per entry.
    QStringList pieces;
    for (const QString &line : lines)
        for (const QString &piece : PageText::withLineEndings(line, QStringLiteral("\n")).split(QLatin1Char('\n')))
            pieces.append(scriptString(piece));
    ExecuteJS(QStringList{
        QStringLiteral("var selRange = window.editor.getSelectionRange();"),
        QStringLiteral("var currRow = selRange.start.row;"),
        QStringLiteral("window.editor.getSession().getDocument().insertFullLines(currRow, ["),
        pieces.join(QLatin1Char(',')),
        QStringLiteral("]);"),
    });
}

// --- Undo history, find and replace -----------------------------------------------

bool KorvantiSyntaxEditor::CanUndo()
{
    return readPage(QStringLiteral("window.editor.getSession().getUndoManager().hasUndo();")).toBool();
}

bool KorvantiSyntaxEditor::CanRedo()
{
    return readPage(QStringLiteral("window.editor.getSession().getUndoManager().hasRedo();")).toBool();
}

void KorvantiSyntaxEditor::Undo()
{
    if (!isReady())
        return;
    if (focusOnSearch) {
        ExecuteJS(QStringList{
            QStringLiteral("var focusedEl = document.activeElement;"),
            QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
            QStringLiteral("if (focusedEl.undoManager) {focusedEl.undoManager.undo();} else {document.execCommand('undo', false);}"),
            QStringLiteral("}"),
        });
        return;
    }
    if (!mCanUndo)
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().getUndoManager().undo(true);"));
    mCanRedo = true;
}

void KorvantiSyntaxEditor::Redo()
{
    if (!isReady())
        return;
    if (focusOnSearch) {
        ExecuteJS(QStringList{
            QStringLiteral("var focusedEl = document.activeElement;"),
            QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
            QStringLiteral("if (focusedEl.undoManager) {focusedEl.undoManager.redo();} else {document.execCommand('redo', false);}"),
            QStringLiteral("}"),
        });
        return;
    }
    if (!mCanRedo)
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().getUndoManager().redo(true);"));
    mCanUndo = true;
}

void KorvantiSyntaxEditor::ClearHistory()
{
    ExecuteJS(clearHistoryScript);
    mCanUndo = false;
    mCanRedo = false;
}

void KorvantiSyntaxEditor::Find(const QString &text, bool backwards, bool wrap, bool caseSensitive, bool wholeWord)
{
    if (!isReady())
        return;
    ExecuteJS(QStringList{
        QStringLiteral("window.editor.find(") + scriptString(text) + QStringLiteral(",{"),
        QStringLiteral("backwards: ") + boolean(backwards) + QStringLiteral(","),
        QStringLiteral("wrap: ") + boolean(wrap) + QStringLiteral(","),
        QStringLiteral("caseSensitive: ") + boolean(caseSensitive) + QStringLiteral(","),
        QStringLiteral("wholeWord: ") + boolean(wholeWord) + QStringLiteral(","),
        QStringLiteral("regExp: false"),
        QStringLiteral("});"),
    });
}

void KorvantiSyntaxEditor::FindAll(const QString &text)
{
    sendWhenReady(call(QStringLiteral("window.editor.findAll"), scriptString(text)));
}

void KorvantiSyntaxEditor::FindNext()
{
    sendWhenReady(QStringLiteral("window.editor.findNext();"));
}

void KorvantiSyntaxEditor::FindPrev()
{
    sendWhenReady(QStringLiteral("window.editor.findPrevious();"));
}

void KorvantiSyntaxEditor::Replace(const QString &text)
{
    sendWhenReady(call(QStringLiteral("window.editor.replace"), scriptString(text)));
}

void KorvantiSyntaxEditor::ReplaceAll(const QString &text)
{
    sendWhenReady(call(QStringLiteral("window.editor.replaceAll"), scriptString(text)));
}

// --- Clipboard and edit menu ----------------------------------------------------------

void KorvantiSyntaxEditor::Copy()
{
    if (focusOnSearch) {
        ExecuteJS(QStringLiteral("copyFocusedElement();"));
        return;
    }
    QGuiApplication::clipboard()->setText(mSelText);
}

void KorvantiSyntaxEditor::Cut()
{
    if (focusOnSearch) {
        ExecuteJS(QStringLiteral("cutFocusedElement();"));
        return;
    }
    QGuiApplication::clipboard()->setText(SelText());
    setSelText(QString());
}

void KorvantiSyntaxEditor::Paste()
{
    if (!isReady())
        return;
    const QString text = scriptString(QGuiApplication::clipboard()->text());
    ExecuteJS(QStringList{
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("var textInsert = ") + text + QStringLiteral(";"),
        QStringLiteral("var jqEl = $(focusedEl);"),
        QStringLiteral("jqEl.val(jqEl.val().substring(0, focusedEl.selectionStart) + textInsert + "
                       "jqEl.val().substring(focusedEl.selectionEnd));"),
        QStringLiteral("} else {"),
        QStringLiteral("window.editor.getSession().replace(window.editor.getSelection().getRange(), ") + text
            + QStringLiteral(");"),
        QStringLiteral("}"),
    });
}

void KorvantiSyntaxEditor::Delete()
{
    setSelText(QString());
}

void KorvantiSyntaxEditor::SelectAll()
{
    if (!isReady())
        return;
    ExecuteJS(QStringList{
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("$(focusedEl).select();"),
        QStringLiteral("} else {"),
        QStringLiteral("window.editor.selectAll();"),
        QStringLiteral("}"),
    });
}

void KorvantiSyntaxEditor::DeselectAll()
{
    sendWhenReady(QStringLiteral("window.editor.clearSelection();"));
}

bool KorvantiSyntaxEditor::EditCopy_Action() { Copy(); return true; }
bool KorvantiSyntaxEditor::EditCut_Action() { Cut(); return true; }
bool KorvantiSyntaxEditor::EditPaste_Action() { Paste(); return true; }
bool KorvantiSyntaxEditor::EditSelectAll_Action() { SelectAll(); return true; }
bool KorvantiSyntaxEditor::EditDelete_Action() { Delete(); return true; }
bool KorvantiSyntaxEditor::EditFind_Action() { ShowFind(); return true; }
bool KorvantiSyntaxEditor::EditGotoLine_Action() { ShowGotoLine(QStringLiteral("Enter line number: ")); return true; }
bool KorvantiSyntaxEditor::EditRedo_Action() { Redo(); return true; }
bool KorvantiSyntaxEditor::EditReplace_Action() { ShowReplace(); return true; }
bool KorvantiSyntaxEditor::EditUndo_Action() { Undo(); return true; }

// --- Cursor and selection commands ----------------------------------------------------

void KorvantiSyntaxEditor::CenterSelection() { ExecuteJS(QStringLiteral("editor.centerSelection();")); }
void KorvantiSyntaxEditor::GotoLine(qint64 line)
{
    sendWhenReady(call(QStringLiteral("window.editor.gotoLine"), number(line)));
}
void KorvantiSyntaxEditor::GotoPageDown() { sendWhenReady(QStringLiteral("window.editor.gotoPageDown();")); }
void KorvantiSyntaxEditor::GotoPageUp() { sendWhenReady(QStringLiteral("window.editor.gotoPageUp();")); }
void KorvantiSyntaxEditor::MatchingExpandTo() { ExecuteJS(QStringLiteral("editor.jumpToMatching(true,true);")); }
void KorvantiSyntaxEditor::MatchingJumpTo() { ExecuteJS(QStringLiteral("editor.jumpToMatching(true);")); }
void KorvantiSyntaxEditor::NavigateDown(qint64 count)
{
    sendWhenReady(call(QStringLiteral("window.editor.navigateDown"), number(count)));
}
void KorvantiSyntaxEditor::NavigateEnd() { sendWhenReady(QStringLiteral("window.editor.navigateFileEnd();")); }
void KorvantiSyntaxEditor::NavigateLeft(qint64 count)
{
    sendWhenReady(call(QStringLiteral("window.editor.navigateLeft"), number(count)));
}
void KorvantiSyntaxEditor::NavigateLineEnd() { sendWhenReady(QStringLiteral("window.editor.navigateLineEnd();")); }
void KorvantiSyntaxEditor::NavigateLineStart() { sendWhenReady(QStringLiteral("window.editor.navigateLineStart();")); }
void KorvantiSyntaxEditor::NavigateRight(qint64 count)
{
    sendWhenReady(call(QStringLiteral("window.editor.navigateRight"), number(count)));
}
void KorvantiSyntaxEditor::NavigateStart() { sendWhenReady(QStringLiteral("window.editor.navigateFileStart();")); }
void KorvantiSyntaxEditor::NavigateTo(qint64 row, qint64 column)
{
    sendWhenReady(QStringLiteral("window.editor.navigateTo(") + number(row) + QLatin1Char(',') + number(column)
                  + QStringLiteral(");"));
}
void KorvantiSyntaxEditor::NavigateUp(qint64 count)
{
    sendWhenReady(call(QStringLiteral("window.editor.navigateUp"), number(count)));
}
void KorvantiSyntaxEditor::NavigateWordLeft() { sendWhenReady(QStringLiteral("window.editor.navigateWordLeft();")); }
void KorvantiSyntaxEditor::NavigateWordRight() { sendWhenReady(QStringLiteral("window.editor.navigateWordRight();")); }
void KorvantiSyntaxEditor::SelectDown() { ExecuteJS(QStringLiteral("editor.getSelection().selectDown();")); }
void KorvantiSyntaxEditor::SelectLine()
{
    sendWhenReady(QStringLiteral("window.editor.getSession().getSelection().selectLine();"));
}
// Ace 1.2.8 extends the selection by a page through the editor, not its selection object.
void KorvantiSyntaxEditor::SelectPageDown() { ExecuteJS(QStringLiteral("editor.selectPageDown();")); }
void KorvantiSyntaxEditor::SelectPageUp() { ExecuteJS(QStringLiteral("editor.selectPageUp();")); }
void KorvantiSyntaxEditor::SelectToEnd() { ExecuteJS(QStringLiteral("editor.getSelection().selectFileEnd();")); }
void KorvantiSyntaxEditor::SelectToStart() { ExecuteJS(QStringLiteral("editor.getSelection().selectFileStart();")); }
void KorvantiSyntaxEditor::SelectUp() { ExecuteJS(QStringLiteral("editor.getSelection().selectUp();")); }
void KorvantiSyntaxEditor::SelectWord() { sendWhenReady(QStringLiteral("window.editor.getSelection().selectWord();")); }
void KorvantiSyntaxEditor::SelectWordLeft()
{
    sendWhenReady(QStringLiteral("window.editor.getSelection().selectWordLeft();"));
}
void KorvantiSyntaxEditor::SelectWordRight()
{
    sendWhenReady(QStringLiteral("window.editor.getSelection().selectWordRight();"));
}

// --- Editing commands and panels -----------------------------------------------------------

void KorvantiSyntaxEditor::CommentToggle() { ExecuteJS(QStringLiteral("editor.toggleCommentLines();")); }
void KorvantiSyntaxEditor::CommentBlockToggle() { ExecuteJS(QStringLiteral("editor.toggleBlockComment();")); }
void KorvantiSyntaxEditor::Indent() { sendWhenReady(QStringLiteral("window.editor.indent();")); }
void KorvantiSyntaxEditor::Outdent() { sendWhenReady(QStringLiteral("window.editor.blockOutdent();")); }
void KorvantiSyntaxEditor::SelectionCopyLinesDown() { ExecuteJS(QStringLiteral("editor.copyLinesDown();")); }
void KorvantiSyntaxEditor::SelectionCopyLinesUp() { ExecuteJS(QStringLiteral("editor.copyLinesUp();")); }
void KorvantiSyntaxEditor::SelectionDuplicate() { ExecuteJS(QStringLiteral("editor.duplicateSelection();")); }
void KorvantiSyntaxEditor::SelectionLowercase() { ExecuteJS(QStringLiteral("editor.toLowerCase();")); }
void KorvantiSyntaxEditor::SelectionUppercase() { ExecuteJS(QStringLiteral("editor.toUpperCase();")); }
void KorvantiSyntaxEditor::SelectionModifyNumber(qint64 amount)
{
    ExecuteJS(call(QStringLiteral("editor.modifyNumber"), number(amount)));
}
void KorvantiSyntaxEditor::SelectionMoveLines() { ExecuteJS(QStringLiteral("editor.moveLinesDown();")); }
void KorvantiSyntaxEditor::SelectionMoveLinesUp() { ExecuteJS(QStringLiteral("editor.moveLinesUp();")); }
void KorvantiSyntaxEditor::SelectionSplitLine() { ExecuteJS(QStringLiteral("editor.splitLine();")); }
void KorvantiSyntaxEditor::SelectionTranspose() { ExecuteJS(QStringLiteral("editor.transposeSelections(1);")); }
void KorvantiSyntaxEditor::SelectionTransposeLetters() { ExecuteJS(QStringLiteral("editor.transposeLetters();")); }

void KorvantiSyntaxEditor::ShowFind()
{
    if (!isReady())
        return;
    ExecuteJS(QStringList{
        QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor);});"),
        QStringLiteral("$('input.ace_search_field').focus(function() {"),
        QStringLiteral("triggerServerEvent('focusShift',[true]);"),
        QStringLiteral("});"),
    });
}

void KorvantiSyntaxEditor::ShowReplace()
{
    sendWhenReady(
        QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor, true);});"));
}

void KorvantiSyntaxEditor::ShowGotoLine(const QString &prompt)
{
    sendWhenReady(QStringLiteral("line = parseInt(prompt('") + EscapeString(prompt) + QStringLiteral("'), 10);")
                  + QStringLiteral("if (!isNaN(line)) {editor.gotoLine(line);}"));
}

void KorvantiSyntaxEditor::ShowSettingsMenu()
{
    ExecuteJS(QStringLiteral("ace.config.loadModule('ace/ext/settings_menu', function(module) "
                             "{module.init(editor);editor.showSettingsMenu();});"));
}

void KorvantiSyntaxEditor::ShowShortcutsMenu()
{
    ExecuteJS(QStringLiteral("ace.config.loadModule('ace/ext/keybinding_menu', function(module) "
                             "{module.init(editor);editor.showKeyboardShortcuts();});"));
}

// --- Annotations -------------------------------------------------------------------------

QString KorvantiSyntaxEditor::AnnotationTypeToString(AnnotationTypes type)
{
    switch (type) {
    case AnnotationTypes::Info:
        return QStringLiteral("info");
    case AnnotationTypes::Warning:
        return QStringLiteral("warning");
    case AnnotationTypes::Error:
        return QStringLiteral("error");
    }
    return {};
}

QString KorvantiSyntaxEditor::AnnotationsToString() const
{
    QStringList pieces{QStringLiteral("[")};
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        const Annotation &entry = Annotations.at(i);
        pieces << QStringLiteral("{") << QStringLiteral("row: ") + number(entry.row) + QLatin1Char(',')
               << QStringLiteral("column: 1,") << QStringLiteral("text: '") + EscapeString(entry.text) + QStringLiteral("',")
               << QStringLiteral("type: '") + entry.type + QLatin1Char('\'') << QStringLiteral("}");
        if (i + 1 < Annotations.size())
            pieces << QStringLiteral(",");
    }
    pieces << QStringLiteral("]");
    return pieces.join(QLatin1Char(' '));
}

void KorvantiSyntaxEditor::UpdateAnnotations()
{
    sendWhenReady(QStringLiteral("window.editor.getSession().setAnnotations(") + AnnotationsToString()
                  + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::AddAnnotation(qint64 row, const QString &text, AnnotationTypes type)
{
    Annotations.append(Annotation{row, text, AnnotationTypeToString(type)});
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::RemoveAnnotation(qint64 row)
{
    for (qsizetype i = 0; i < Annotations.size(); ++i) {
        if (Annotations.at(i).row == row) {
            Annotations.removeAt(i);
            break;
        }
    }
    UpdateAnnotations();
}

void KorvantiSyntaxEditor::ClearAnnotations()
{
    Annotations.clear();
    ExecuteJS(QStringLiteral("window.editor.getSession().clearAnnotations();"));
}

// --- Breakpoints and folds -------------------------------------------------------------------

void KorvantiSyntaxEditor::AddBreakpoint(qint64 row)
{
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().setBreakpoint(") + number(row) + QStringLiteral(");"));
    InternalAddBreakpoint(row);
}

void KorvantiSyntaxEditor::RemoveBreakpoint(qint64 row)
{
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().clearBreakpoint(") + number(row) + QStringLiteral(");"));
    InternalRemoveBreakpoint(row);
}

void KorvantiSyntaxEditor::ClearBreakpoints()
{
    if (!isReady())
        return;
    ExecuteJS(QStringLiteral("window.editor.getSession().clearBreakpoints();"));
    InternalClearBreakpoints();
}

bool KorvantiSyntaxEditor::IsBreakpoint(qint64 row) const
{
    return Breakpoints.contains(row);
}

void KorvantiSyntaxEditor::InternalAddBreakpoint(qint64 row)
{
    if (!IsBreakpoint(row))
        Breakpoints.append(row);
}

void KorvantiSyntaxEditor::InternalRemoveBreakpoint(qint64 row)
{
    Breakpoints.removeOne(row);
}

void KorvantiSyntaxEditor::InternalClearBreakpoints()
{
    Breakpoints.clear();
}

void KorvantiSyntaxEditor::Fold() { ExecuteJS(QStringLiteral("editor.session.toggleFold(true);")); }
void KorvantiSyntaxEditor::Unfold() { ExecuteJS(QStringLiteral("editor.session.toggleFold(false);")); }
void KorvantiSyntaxEditor::FoldAll() { ExecuteJS(QStringLiteral("editor.session.foldAll();")); }
void KorvantiSyntaxEditor::UnfoldAll() { ExecuteJS(QStringLiteral("editor.session.unfold();")); }

QList<KorvantiSyntaxEditor::FoldRange> KorvantiSyntaxEditor::GetFolds()
{
    const QVariant answer = readPage(QStringLiteral(
        "var folds = editor.session.getAllFolds();var result = [];folds.forEach(function(fold, index) {"
        "  result[index] = {start:fold.start,end:fold.end};});JSON.stringify(result);"));
    const QJsonDocument document = QJsonDocument::fromJson(answer.toString().toUtf8());
    QList<FoldRange> folds;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array) {
        const QJsonObject fold = element.toObject();
        const QJsonValue start = fold.value(QLatin1String("start"));
        const QJsonValue end = fold.value(QLatin1String("end"));
        if (!start.isObject() || !end.isObject() || !start.toObject().contains(QLatin1String("row"))
            || !end.toObject().contains(QLatin1String("row")))
            return {};
        folds.append(FoldRange{start.toObject().value(QLatin1String("row")).toInteger(),
                               end.toObject().value(QLatin1String("row")).toInteger() + 1});
    }
    return folds;
}

bool KorvantiSyntaxEditor::IsRowFolded(qint64 row)
{
    if (!isReady())
        return false;
    // Selection reports the query makes the page send mean nothing to the host.
    isCheckingFold = true;
    const QVariant answer
        = executeJavaScriptSync(QStringLiteral("editor.session.isRowFolded(") + number(row) + QStringLiteral(") ? '1' : '0';"));
    isCheckingFold = false;
    return answer.toString() == QLatin1String("1");
}

// --- Modes and themes -----------------------------------------------------------------------

void KorvantiSyntaxEditor::setMode(Modes mode)
{
    mMode = mode;
    // Custom (and any value outside the table) has no Ace name: the mode in
    // effect stays, as asking the page for a nameless mode would.
    const QString name = ModeToString(mode);
    if (!name.isEmpty())
        ExecuteJS(QStringLiteral("window.editor.getSession().setMode(") + scriptString(QStringLiteral("ace/mode/") + name)
                  + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::setModeName(const QString &name)
{
    mModeName = name;
    updateCustomMode();
}

void KorvantiSyntaxEditor::setTheme(Themes theme)
{
    mTheme = theme;
    const QString name = ThemeToString(theme);
    if (!name.isEmpty())
        ExecuteJS(QStringLiteral("window.editor.setTheme(") + scriptString(QStringLiteral("ace/theme/") + name)
                  + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::setThemeName(const QString &name)
{
    mThemeName = name;
    updateCustomTheme();
}

namespace {

const QString *findScript(const QList<QPair<QString, QString>> &scripts, const QString &name)
{
    for (const auto &entry : scripts)
        if (entry.first == name)
            return &entry.second;
    return nullptr;
}

} // namespace

void KorvantiSyntaxEditor::AddMode(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(modeCustomScripts, name))
        return;
    modeCustomScripts.append({name, script});
    sendWhenReady(script);
    if (!mModeName.isEmpty() && mMode == Modes::Custom)
        updateCustomMode();
}

void KorvantiSyntaxEditor::AddTheme(const QString &name, const QString &script)
{
    if (name.isEmpty() || script.isEmpty() || findScript(themeCustomScripts, name))
        return;
    themeCustomScripts.append({name, script});
    sendWhenReady(script);
    if (!mThemeName.isEmpty() && mTheme == Themes::Custom)
        updateCustomTheme();
}

void KorvantiSyntaxEditor::updateCustomMode()
{
    if (mModeName.isEmpty() || mMode != Modes::Custom)
        return;
    const QString *script = findScript(modeCustomScripts, mModeName);
    if (!script)
        return;
    ExecuteJS(*script + QLatin1Char('\n') + QStringLiteral("window.editor.getSession().setMode(")
              + scriptString(QStringLiteral("ace/mode/") + mModeName) + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::updateCustomTheme()
{
    if (mThemeName.isEmpty() || mTheme != Themes::Custom || !findScript(themeCustomScripts, mThemeName))
        return;
    ExecuteJS(QStringLiteral("window.editor.setTheme(") + scriptString(QStringLiteral("ace/theme/") + mThemeName)
              + QStringLiteral(");"));
}

// --- Options -------------------------------------------------------------------------------------

void KorvantiSyntaxEditor::setAutocomplete(bool value)
{
    mAutoComplete = value;
    ExecuteJS(QStringLiteral("window.editor.setOptions({enableBasicAutocompletion:") + boolean(value)
              + QStringLiteral(",enableLiveAutocompletion:") + boolean(value) + QStringLiteral("});"));
}

void KorvantiSyntaxEditor::setAutoMatching(bool value)
{
    mEnableBehaviours = value;
    ExecuteJS(QStringLiteral("window.editor.setOptions({behavioursEnabled:") + boolean(value) + QStringLiteral("});"));
}

void KorvantiSyntaxEditor::setDisplayIndentGuides(bool value)
{
    mDisplayIndentGuides = value;
    ExecuteJS(call(QStringLiteral("window.editor.setDisplayIndentGuides"), boolean(value)));
}

void KorvantiSyntaxEditor::setEnabled(bool value)
{
    mEnabled = value;
    sendWhenReady(call(QStringLiteral("window.editor.setReadOnly"), boolean(!value)));
}

void KorvantiSyntaxEditor::setFadeFoldWidgets(bool value)
{
    mFadeFoldWidgets = value;
    ExecuteJS(call(QStringLiteral("window.editor.setFadeFoldWidgets"), boolean(value)));
}

void KorvantiSyntaxEditor::setFileDropAllowed(bool value)
{
    mAllowFileDrop = value;
    ExecuteJS(QStringLiteral("window.allowFileDrop = ") + boolean(value) + QStringLiteral(";"));
}

void KorvantiSyntaxEditor::setFileDropCaption(const QString &value)
{
    mFileDropCaption = value;
    ExecuteJS(QStringLiteral("window.fdCaption = '") + EscapeString(value) + QStringLiteral("';"));
}

void KorvantiSyntaxEditor::setFileDropCaptionWorking(const QString &value)
{
    mFileDropCaptionWorking = value;
    ExecuteJS(QStringLiteral("window.fdWorking = '") + EscapeString(value) + QStringLiteral("';"));
}

void KorvantiSyntaxEditor::setFontFamily(const QString &value)
{
    mFontFamily = value;
    const QJsonObject options{{QStringLiteral("fontFamily"), value}};
    ExecuteJS(QStringLiteral("editor.setOptions(") + QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact))
              + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::setFontSize(qint64 value)
{
    mFontSize = value;
    ExecuteJS(call(QStringLiteral("editor.setFontSize"), number(value)));
}

void KorvantiSyntaxEditor::setPrintMarginColumn(qint64 value)
{
    mPrintMarginColumn = value;
    ExecuteJS(call(QStringLiteral("editor.setPrintMarginColumn"), number(value)));
}

void KorvantiSyntaxEditor::setShowFoldWidgets(bool value)
{
    mShowFoldWidgets = value;
    ExecuteJS(call(QStringLiteral("editor.setShowFoldWidgets"), boolean(value)));
}

void KorvantiSyntaxEditor::setShowGutter(bool value)
{
    mShowGutter = value;
    ExecuteJS(call(QStringLiteral("window.editor.renderer.setShowGutter"), boolean(value)));
}

void KorvantiSyntaxEditor::setShowInvisibles(bool value)
{
    mShowInvisibles = value;
    ExecuteJS(call(QStringLiteral("editor.setShowInvisibles"), boolean(value)));
}

void KorvantiSyntaxEditor::setShowPrintMargin(bool value)
{
    mShowPrintMargin = value;
    ExecuteJS(call(QStringLiteral("editor.setShowPrintMargin"), boolean(value)));
}

void KorvantiSyntaxEditor::setTabSize(qint64 value)
{
    mTabSize = value;
    ExecuteJS(QStringLiteral("window.editor.getSession().setTabSize(") + number(value) + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::setUseSoftTabs(bool value)
{
    mUseSoftTabs = value;
    ExecuteJS(QStringLiteral("window.editor.getSession().setUseSoftTabs(") + boolean(value) + QStringLiteral(");"));
}

void KorvantiSyntaxEditor::setWordWrap(bool value)
{
    mWordWrap = value;
    sendWhenReady(QStringLiteral("window.editor.getSession().setUseWrapMode(") + boolean(value) + QStringLiteral(");"));
}

// --- Printing and export ----------------------------------------------------------------------------

bool KorvantiSyntaxEditor::choosePrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer, window());
    return dialog.exec() == QDialog::Accepted;
}

QString KorvantiSyntaxEditor::sourcePrintPage(const QString &title)
{
    return SourcePrintPage::build(resourceText(QStringLiteral("editor/source-print.html")), title, Text());
}

void KorvantiSyntaxEditor::PrintDocument(const QString &title)
{
    mPrinter->print(sourcePrintPage(title), title);
}

void KorvantiSyntaxEditor::PrintToPDF(const QString &title)
{
    mPrinter->printToPdf(sourcePrintPage(title), title);
}

QString KorvantiSyntaxEditor::PrintDocument1(const QString &title, Themes theme, bool wordWrap, bool landscape)
{
    SourcePrintPage::StandAloneOptions options;
    options.title = title;
    options.text = Text();
    options.themeName = ThemeToString(theme);
    options.modeName = ModeToString(mMode);
    options.wordWrap = wordWrap;
    options.landscape = landscape;
    options.tabSize = mTabSize;
    options.useSoftTabs = mUseSoftTabs;
    options.displayIndentGuides = mDisplayIndentGuides;
    options.libraryMarkup = AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("web/jquery/jquery.min.js")))
        + AddJSFile(QDir(SpecialFolders::resources()).filePath(QStringLiteral("editor/ace-bundle.js")))
        + QStringLiteral("<script>ace.config.set('basePath', ")
        + scriptString(resourceUrl(QStringLiteral("web/ace/src-noconflict"))) + QStringLiteral(");</script>");
    return SourcePrinter::openWithSystem(SourcePrintPage::standAlone(options));
}

QString KorvantiSyntaxEditor::toHTML(bool withStyle)
{
    const QString answer = readPage(QStringLiteral(
        "(function() {"
        "var highlighter = ace.require('ace/ext/static_highlight');"
        "var result = highlighter.renderSync(editor.getValue(), editor.getSession().getMode(), editor.renderer.theme);"
        "return JSON.stringify({css: result.css, html: result.html});"
        "})();")).toString();
    if (answer.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    const QJsonObject result = document.object();
    const QString html = result.value(QLatin1String("html")).toString();
    if (!withStyle)
        return html;
    return QStringLiteral("<style>") + result.value(QLatin1String("css")).toString() + QStringLiteral("</style>\n") + html;
}
