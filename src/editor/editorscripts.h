#pragma once

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The scripts the source editor sends to its page, made by pure functions of
// the values they carry. A text from the host reaches the page only inside a
// script literal (a JSON string, or a single-quoted literal escaped by
// EscapeString), never as script source. The page's own functions (creating
// the Ace editor, its events, the drop zone) live in resources/editor/editor.js.
namespace EditorScripts {

// The options the editor keeps for its page, each at its value when the
// control is made.
struct Options
{
    bool autocomplete = true;
    bool autoMatching = true;
    bool displayIndentGuides = true;
    bool enabled = true;
    bool fadeFoldWidgets = false;
    bool fileDropAllowed = true;
    QString fileDropCaption = QStringLiteral("Drop file here to load");
    QString fileDropCaptionWorking = QStringLiteral("Loading file...");
    QString fontFamily = QStringLiteral("Monospace");
    qint64 fontSize = 12;
    qint64 printMarginColumn = 80;
    bool showFoldWidgets = true;
    bool showGutter = true;
    bool showInvisibles = false;
    bool showPrintMargin = false;
    qint64 tabSize = 4;
    bool useSoftTabs = true;
    bool wordWrap = false;
};

using Value = std::variant<bool, qint64, QString>;
using Member = std::variant<bool Options::*, qint64 Options::*, QString Options::*>;

// One option: the editor's property, where Options keeps its value, and the
// page call that applies a value.
struct Option
{
    const char *name;
    Member member;
    QString (*script)(const Value &value);
};

// Every option, by property name.
const QList<Option> &options();
// The row of a member of Options.
const Option &option(const Member &member);
// The page call that applies the value `options` holds for `row`.
QString apply(const Option &row, const Options &options);

// Where Ace loads its modes, themes, snippets and key bindings from when they
// are first chosen: the library's folder at `address`.
QString libraryFolder(const QString &address);

// What the page starts with at the ready handshake.
struct Setup
{
    QString contentId;   // the control's name: the id of the element that holds the editor
    QString theme;       // Ace names; empty keeps Ace's own (a custom one is chosen by its script)
    QString mode;
    Options options;
    QStringList customScripts; // custom modes, then custom themes, in the order they were added
};
// Creates the editor, then applies the theme, the mode and every option with
// the calls their setters send, once each, then runs the custom scripts.
QString setup(const Setup &setup);

// --- Text, selection, modes and themes ---------------------------------------
// Replaces the whole text, keeping its line endings, as the host's own edit
// (the page reports no change for it), then tells the host with the event
// "textset" that the page holds text number `number`, with the length and
// digest of what it holds (EditorText::digest).
QString setText(const QString &text, qint64 number);
// The same, for a text the host's document took from elsewhere (its file read
// again): the selection keeps its offsets, as far as the new text reaches.
QString showText(const QString &text, qint64 number);
// Replaces the whole text as one step of the user's history, changing only
// what differs, so that Undo brings the caret back where it stood; then
// tells the host, as setText does, that the page holds text number `number`.
QString replaceText(const QString &text, qint64 number);
QString replaceSelection(const QString &text);
// Selects from `start` to `end`, offsets into the text.
QStringList selectRange(qint64 start, qint64 end);
// A click into the editor the host held while the page had no text yet,
// pressed at `press` and let go at `release` (page coordinates): the caret
// goes where it was pressed, the selection to where it was let go, and the
// editor takes the keys; then the page sends the event "clicked" with
// `number`.
QString clickAt(QPointF press, QPointF release, qint64 number);
QString insert(const QString &text);
// Inserts whole lines before the selection's start row.
QStringList insertLines(const QStringList &lines);
QString setMode(const QString &name);
QString setTheme(const QString &name);
// The Ace names of the editor's modes and themes, by their number in its
// tables (KorvantiSyntaxEditor::Modes and Themes); empty outside them.
QString modeName(int mode);
QString themeName(int theme);

// --- Find, replace, go to ------------------------------------------------------
struct FindOptions
{
    bool backwards = false;
    bool wrap = false;
    bool caseSensitive = false;
    bool wholeWord = false;
};
QStringList find(const QString &text, const FindOptions &options);
QString findAll(const QString &text);
QString replace(const QString &text);
QString replaceAll(const QString &text);
QString gotoLine(qint64 line);
// Asks for a line with the page's prompt and goes there when the answer
// starts with a number.
QString gotoLinePrompt(const QString &prompt);
QStringList showFind();

// --- Cursor ---------------------------------------------------------------------
enum class Direction { Down, Left, Right, Up };
QString navigate(Direction direction, qint64 count);
QString navigateTo(qint64 row, qint64 column);
QString modifyNumber(qint64 amount);

// --- Undo, clipboard -------------------------------------------------------------
// Undo and redo of the search field, when it has the focus.
QStringList searchFieldUndo();
QStringList searchFieldRedo();
// Pastes `text` into the search field when it has the focus, else over the
// editor's selection.
QStringList paste(const QString &text);
// Asks the page to put the editor's selection on the clipboard (forcopy, with
// `number`) and, to `cut`, to take it out then.
QString copySelection(qint64 number, bool cut);
// Asks the page to answer "pastewanted" with `number` once it has handed over
// what Copy and Cut asked of it before.
QString pasteAfterCopies(qint64 number);
// Selects all of the search field when it has the focus, else the editor's text.
QStringList selectAll();

// --- Annotations and breakpoints ---------------------------------------------------
struct Annotation
{
    qint64 row = 0;
    QString text;
    QString type; // "info", "warning" or "error"
};
QString setAnnotations(const QList<Annotation> &annotations);
QString setBreakpoint(qint64 row);
QString clearBreakpoint(qint64 row);

// --- Commands without values --------------------------------------------------------
// How a command meets a page that is not ready yet.
enum class Delivery {
    Queued,   // it runs once the page is ready
    ReadyOnly // it is dropped
};
enum class Command {
    CenterSelection, ClearAnnotations, ClearBreakpoints, ClearHistory, CommentBlockToggle, CommentToggle,
    CopyFocusedElement, CutFocusedElement, DeselectAll, FindNext, FindPrev, Focus, Fold, FoldAll, GotoPageDown,
    GotoPageUp, HideDropZone, Indent, MatchingExpandTo, MatchingJumpTo, NavigateEnd, NavigateLineEnd,
    NavigateLineStart, NavigateStart, NavigateWordLeft, NavigateWordRight, Outdent, Redo, SelectDown, SelectLine,
    SelectPageDown, SelectPageUp, SelectToEnd, SelectToStart, SelectUp, SelectWord, SelectWordLeft,
    SelectWordRight, SelectionCopyLinesDown, SelectionCopyLinesUp, SelectionDuplicate, SelectionLowercase,
    SelectionMoveLinesDown, SelectionMoveLinesUp, SelectionSplitLine, SelectionTranspose,
    SelectionTransposeLetters, SelectionUppercase, ShowReplace, ShowSettingsMenu, ShowShortcutsMenu, Undo,
    Unfold, UnfoldAll,
};
struct CommandScript
{
    QString script;
    Delivery delivery;
};
CommandScript command(Command command);

// --- Reading the page ---------------------------------------------------------------
// Scripts whose value the host waits for.
// [start, length] of the selection as JSON text.
QString readSelection();
QString readSelectedText();
QString readCurrentLine();
QString readCurrentColumn();
QString readCanUndo();
QString readCanRedo();
// The folds as JSON text: [{start: {row, column}, end: {row, column}}, ...].
QString readFolds();
// The first and last row of one such fold; nothing when either row is missing.
struct FoldRows
{
    qint64 first = 0;
    qint64 last = 0;
};
std::optional<FoldRows> foldRows(const QJsonValue &fold);
QString readRowFolded(qint64 row);
// Ace's static highlighting of the text as JSON text {css, html}.
QString readHighlightedHtml();
// Focuses the editor 10 ms from now, once the web view has the focus.
QString focusSoon();

} // namespace EditorScripts
