/*
 * Builds the JavaScript text that drives an Ace editor in a web page; the functions here only
 * return text, as one string or as a list of pieces, and leave running it to the caller. Small
 * helpers turn C++ values into JavaScript, and the builders put the results into calls. The table
 * behind options ties each editor option to its script, and setup strings that table together with
 * the theme, the mode and the custom scripts. The reading scripts end in an expression whose value
 * is the answer, and foldRows takes apart one fold of such an answer.
 */
#include "editor/editorscripts.h"

#include "editor/webui/pagetext.h"
#include "platform/htmlviewer.h"
#include "platform/lineendings.h"

#include <QMap>
#include <QJsonDocument>
#include <QJsonObject>

namespace EditorScripts {
namespace {

// The position in this list is the mode number that modeName takes, from 0 for "abap" to 142 for
// "yaml". Adding, removing or sorting a name shifts the number of every name after it.
const char *const modeNames[] = {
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
// Stops the build when a name is added or lost, since either would shift mode numbers. It does not
// notice two names that change places.
static_assert(sizeof(modeNames) / sizeof(modeNames[0]) == 143);

// Indexed by theme number in the same way, from 0 for "ambiance" to 33 for "xcode"; themeName
// reads it.
const char *const themeNames[] = {
    "ambiance", "chaos", "chrome", "clouds", "clouds_midnight", "cobalt", "crimson_editor", "dawn", "dreamweaver",
    "eclipse", "github", "idle_fingers", "iplastic", "katzenmilch", "kr_theme", "kuroir", "merbivore",
    "merbivore_soft", "mono_industrial", "monokai", "pastel_on_dark", "solarized_dark", "solarized_light",
    "sqlserver", "terminal", "textmate", "tomorrow", "tomorrow_night", "tomorrow_night_blue",
    "tomorrow_night_bright", "tomorrow_night_eighties", "twilight", "vibrant_ink", "xcode",};
static_assert(sizeof(themeNames) / sizeof(themeNames[0]) == 34);

// Callers put the result into a script with no quotes of their own around it, so it has to be a
// complete string literal. PageText::escape serves the other case, where the script already has
// the single quotes.
QString literal(const QString &text)
{
    return HtmlViewer::scriptString(text);
}

QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// QString::number takes no notice of the user's locale, so no group separators get in: 12000 stays
// "12000", where "12,000" would read as two arguments.
QString number(qint64 value)
{
    return QString::number(value);
}

// A page call: "function(arguments);".
QString call(const QString &function, const QString &arguments = {})
{
    return function + QLatin1Char('(') + arguments + QStringLiteral(");");
}

// A JSON object is also a valid JavaScript object literal, so the text can stand as a call's
// argument as it is. Quotes and backslashes inside the values are escaped by the JSON writer.
QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The three readers below throw std::bad_variant_access when the value holds another type. A row
// of the option table must therefore use the reader that fits the type of its member.
bool boolean(const Value &value)
{
    return std::get<bool>(value);
}

qint64 integer(const Value &value)
{
    return std::get<qint64>(value);
}

// The reference points into the value, so it is good only as long as the value lives.
const QString &text(const Value &value)
{
    return std::get<QString>(value);
}

// A member is a variant over pointers to fields of different types. The index is compared first
// because std::get throws for a type that b does not hold; with equal indexes both hold the same
// pointer type, and the pointers can be compared.
bool sameMember(const Member &a, const Member &b)
{
    return a.index() == b.index()
        && std::visit([&b](auto member) { return std::get<decltype(member)>(b) == member; }, a);
}

} // namespace

// Each row holds a name, the field of Options it belongs to and a function that turns a value into
// a script. The order of the rows is the order in which setup sends them. "Enabled" is the one row
// that turns its value round, because Ace knows only the opposite, setReadOnly.
const QList<Option> &options()
{
    // Built on the first call and kept until the program ends, so references to its rows, such as
    // those option returns, stay valid.
    static const QList<Option> table{
        {"Autocomplete", &Options::autocomplete, [](const Value &v) {
             // One host option drives two Ace settings: completion on request and completion while
             // typing are switched together.
             return QStringLiteral("window.editor.setOptions({enableBasicAutocompletion:") + word(boolean(v))
                 + QStringLiteral(",enableLiveAutocompletion:") + word(boolean(v)) + QStringLiteral("});");
         }},
        {"AutoMatching", &Options::autoMatching, [](const Value &v) {
             return QStringLiteral("window.editor.setOptions({behavioursEnabled:") + word(boolean(v)) + QStringLiteral("});");
         }},
        {"DisplayIndentGuides", &Options::displayIndentGuides,
         [](const Value &v) { return call(QStringLiteral("window.editor.setDisplayIndentGuides"), word(boolean(v))); }},
        {"Enabled", &Options::enabled,
         [](const Value &v) { return call(QStringLiteral("window.editor.setReadOnly"), word(!boolean(v))); }},
        {"FadeFoldWidgets", &Options::fadeFoldWidgets,
         [](const Value &v) { return call(QStringLiteral("window.editor.setFadeFoldWidgets"), word(boolean(v))); }},
        {"FileDropAllowed", &Options::fileDropAllowed,
         [](const Value &v) { return QStringLiteral("window.allowFileDrop = ") + word(boolean(v)) + QLatin1Char(';'); }},
        {"FileDropCaption", &Options::fileDropCaption, [](const Value &v) {
             // The quotes are part of the script here, so the caption is escaped for a
             // single-quoted string and does not go through literal.
             return QStringLiteral("window.fdCaption = '") + PageText::escape(text(v)) + QStringLiteral("';");
         }},
        {"FileDropCaptionWorking", &Options::fileDropCaptionWorking, [](const Value &v) {
             return QStringLiteral("window.fdWorking = '") + PageText::escape(text(v)) + QStringLiteral("';");
         }},
        {"FontFamily", &Options::fontFamily, [](const Value &v) {
             // The family goes in as a JSON value, so a name with quotes or commas in it, such as
             // a list of fallback fonts, stays one string.
             return call(QStringLiteral("editor.setOptions"), json({{QStringLiteral("fontFamily"), text(v)}}));
         }},
        // The host's points are the page's pixels.
        {"FontSize", &Options::fontSize,
         [](const Value &v) { return call(QStringLiteral("editor.setFontSize"), number(integer(v))); }},
        {"PrintMarginColumn", &Options::printMarginColumn,
         [](const Value &v) { return call(QStringLiteral("editor.setPrintMarginColumn"), number(integer(v))); }},
        {"ShowFoldWidgets", &Options::showFoldWidgets,
         [](const Value &v) { return call(QStringLiteral("editor.setShowFoldWidgets"), word(boolean(v))); }},
        {"ShowGutter", &Options::showGutter,
         [](const Value &v) { return call(QStringLiteral("window.editor.renderer.setShowGutter"), word(boolean(v))); }},
        {"ShowInvisibles", &Options::showInvisibles,
         [](const Value &v) { return call(QStringLiteral("editor.setShowInvisibles"), word(boolean(v))); }},
        {"ShowPrintMargin", &Options::showPrintMargin,
         [](const Value &v) { return call(QStringLiteral("editor.setShowPrintMargin"), word(boolean(v))); }},
        {"TabSize", &Options::tabSize,
         [](const Value &v) { return call(QStringLiteral("window.editor.getSession().setTabSize"), number(integer(v))); }},
        {"UseSoftTabs", &Options::useSoftTabs,
         [](const Value &v) { return call(QStringLiteral("window.editor.getSession().setUseSoftTabs"), word(boolean(v))); }},
        {"WordWrap", &Options::wordWrap,
         [](const Value &v) { return call(QStringLiteral("window.editor.getSession().setUseWrapMode"), word(boolean(v))); }},
    };
    return table;
}

// Finds the row by its field, not by its name. The field must have a row in the table: there is no
// result for one that has none.
const Option &option(const Member &member)
{
    for (const Option &row : options()) {
        if (sameMember(row.member, member))
            return row;
    }
    // Tells the compiler that the loop always returns. Reaching this point is undefined behaviour,
    // so a new field needs its row before anyone asks for it here.
    Q_UNREACHABLE();
}

// Reads the row's field out of the given options, wraps it as a Value and hands it to the row's
// function. With a tab size of 4, the "TabSize" row gives
// "window.editor.getSession().setTabSize(4);".
QString apply(const Option &row, const Options &options)
{
    return row.script(std::visit([&options](auto member) { return Value(options.*member); }, row.member));
}

QString libraryFolder(const QString &address)
{
    QString paths;
    // Ace looks up modes, themes and workers under paths of their own, so all four are set to the
    // same address. Both places are filled by a single arg call, which leaves a "%1" inside the
    // address alone; two calls in a row would replace it.
    for (const char *option : {"basePath", "modePath", "themePath", "workerPath"})
        paths += QStringLiteral("ace.config.set('%1', %2);").arg(QLatin1String(option), literal(address));
    return paths;
}

// The order matters: the page's setup call comes first because everything after it addresses the
// editor, then theme, mode and every option of the table. The custom scripts come last, so what
// they set is not overwritten by the options.
QString setup(const Setup &setup)
{
    QString script = call(QStringLiteral("marvolinSetupEditor"), json({{QStringLiteral("contentId"), setup.contentId}}));
    // A custom theme or mode has no name here: its own scripts choose it.
    if (!setup.theme.isEmpty())
        script += setTheme(setup.theme);
    // An empty name skips the call, which would otherwise ask Ace for a mode called "ace/mode/".
    if (!setup.mode.isEmpty())
        script += setMode(setup.mode);
    for (const Option &row : options())
        script += apply(row, setup.options);
    // Each custom script starts on a new line, so a line comment that ends the one before it
    // cannot swallow its beginning.
    for (const QString &custom : setup.customScripts)
        script += QLatin1Char('\n') + custom;
    return script;
}

// --- Text, selection, modes and themes ---------------------------------------

namespace {

// `change` of the text as the host's own (the page reports no edit for it),
// then the event "textset" with the text's number and the page's check.
QString hostText(const QString &change, qint64 number)
{
    // The finally block lowers the flag and sends the event even when the change throws. Otherwise
    // the page would go on treating the user's edits as the host's, and the host would wait for an
    // answer to this number. concat adds the items of an array one by one, so the number and the
    // parts of the check form one flat list.
    return QStringLiteral("window.settingValue = true;try {") + change
        + QStringLiteral("} finally {window.settingValue = false;window.triggerServerEvent('textset', [")
        + QString::number(number) + QStringLiteral("].concat(window.marvolinTextCheck()));}");
}

} // namespace

QString setText(const QString &text, qint64 number)
{
    // The text travels as a JSON string, so it reaches the page with its own
    // line endings, which the page's document then keeps. The page answers
    // with the text's number and a check of what it now holds.
    return hostText(QStringLiteral("window.editor.setValue(") + literal(text) + QStringLiteral(");"), number);
}

// Same frame and same answer as setText, but the page's own function puts the text in instead of
// Ace's setValue.
QString showText(const QString &text, qint64 number)
{
    return hostText(call(QStringLiteral("window.marvolinShowText"), literal(text)), number);
}

// Answers with "textset" as hostText does, even after an exception, but this script does not raise
// window.settingValue. The two frames must send the same list, number first, since they share the
// event.
QString replaceText(const QString &text, qint64 number)
{
    return QStringLiteral("try {window.marvolinReplaceText(") + literal(text)
        + QStringLiteral(");} finally {window.triggerServerEvent('textset', [") + QString::number(number)
        + QStringLiteral("].concat(window.marvolinTextCheck()));}");
}

// Goes to the session directly and not through the editor's insert, so Ace's typing behaviours,
// such as closing brackets, do not act on the text. With nothing selected the range is empty and
// the text is inserted at the cursor; an empty text deletes the selection.
QString replaceSelection(const QString &text)
{
    return QStringLiteral("window.editor.getSession().replace(window.editor.getSelection().getRange(), ") + literal(text)
        + QStringLiteral(");");
}

// Start and end are offsets into the whole text, which Ace turns into rows and columns. In
// "ab\ncd" the offset 4 is row 1, column 1. The last statement uses the variables of the first
// two, so the three must run in this order and in one scope.
QStringList selectRange(qint64 start, qint64 end)
{
    return {
        QStringLiteral("var rangeStart = window.editor.getSession().getDocument().indexToPosition(") + number(start)
            + QStringLiteral(");"),
        QStringLiteral("var rangeEnd = window.editor.getSession().getDocument().indexToPosition(") + number(end)
            + QStringLiteral(");"),
        QStringLiteral("window.editor.getSelection().setSelectionRange({start: {row: rangeStart.row,column: "
                       "rangeStart.column},end: {row: rangeEnd.row,column: rangeEnd.column}});"),
    };
}

// Each point becomes a two-item array: a press and a release at (10.5, 20) with number 7 give
// "window.marvolinClickAt([10.5, 20], [10.5, 20], 7);". The number is made a string first because
// the arg call that fills several places at once takes only strings.
QString clickAt(QPointF press, QPointF release, qint64 number)
{
    const auto point = [](QPointF at) { return QStringLiteral("[%1, %2]").arg(at.x()).arg(at.y()); };
    return QStringLiteral("window.marvolinClickAt(%1, %2, %3);").arg(point(press), point(release), QString::number(number));
}

// Ace's editor.insert treats the text as typed: it replaces the selection and lets the mode's
// behaviours, such as automatic pairs, act on it. replaceSelection is the way round them.
QString insert(const QString &text)
{
    return call(QStringLiteral("window.editor.insert"), literal(text));
}

// The lines go in as whole rows above the row where the selection starts; the selected text itself
// stays. The pieces make one script and have to be run joined: the third opens a call that the
// last one closes.
QStringList insertLines(const QStringList &lines)
{
    // A line with line breaks in it goes in as the lines it holds: the page's
    // document keeps one line per entry.
    QStringList pieces;
    // The line ends are made "\n" before splitting, so "a\r\nb" gives "a" and "b" with no carriage
    // return left over. Empty parts are kept: an empty line stays an empty row, and "a\n" gives
    // "a" and an empty row.
    for (const QString &line : lines)
        for (const QString &piece : LineEndings::replaced(line, QStringLiteral("\n")).split(QLatin1Char('\n')))
            pieces.append(literal(piece));
    return {
        QStringLiteral("var selRange = window.editor.getSelectionRange();"),
        QStringLiteral("var currRow = selRange.start.row;"),
        QStringLiteral("window.editor.getSession().getDocument().insertFullLines(currRow, ["),
        pieces.join(QLatin1Char(',')),
        QStringLiteral("]);"),
    };
}

// Takes the bare name, such as "python", and makes "ace/mode/python" of it, the module name that
// Ace looks up under its modePath.
QString setMode(const QString &name)
{
    return call(QStringLiteral("window.editor.getSession().setMode"), literal(QStringLiteral("ace/mode/") + name));
}

// The theme's counterpart of setMode: the bare name "monokai" becomes "ace/theme/monokai".
QString setTheme(const QString &name)
{
    return call(QStringLiteral("window.editor.setTheme"), literal(QStringLiteral("ace/theme/") + name));
}

// --- Find, replace, go to ------------------------------------------------------

QStringList find(const QString &text, const FindOptions &options)
{
    // The pieces are parts of a single call, so none of them can run alone. With regExp false the
    // text is searched for as it is, and "a.b" does not match "axb".
    return {
        QStringLiteral("window.editor.find(") + literal(text) + QStringLiteral(",{"),
        QStringLiteral("backwards: ") + word(options.backwards) + QStringLiteral(","),
        QStringLiteral("wrap: ") + word(options.wrap) + QStringLiteral(","),
        QStringLiteral("caseSensitive: ") + word(options.caseSensitive) + QStringLiteral(","),
        QStringLiteral("wholeWord: ") + word(options.wholeWord) + QStringLiteral(","),
        QStringLiteral("regExp: false"),
        QStringLiteral("});"),
    };
}

// Passes no options, so Ace's search keeps those that the last find gave it.
QString findAll(const QString &text)
{
    return call(QStringLiteral("window.editor.findAll"), literal(text));
}

// Only the replacement is named. What gets replaced is the text Ace last searched for, so a find
// has to come first.
QString replace(const QString &text)
{
    return call(QStringLiteral("window.editor.replace"), literal(text));
}

// Like replace, this relies on the search text and options that Ace holds from the last find.
QString replaceAll(const QString &text)
{
    return call(QStringLiteral("window.editor.replaceAll"), literal(text));
}

QString gotoLine(qint64 line)
{
    return call(QStringLiteral("window.editor.gotoLine"), number(line));
}

QString gotoLinePrompt(const QString &prompt)
{
    // Cancelling the prompt gives null, which parseInt turns into NaN, as it does a text that does
    // not start with a number; the cursor then stays where it is. The 10 fixes the base, so "0x10"
    // reads as 0 and not as 16.
    return QStringLiteral("line = parseInt(prompt('") + PageText::escape(prompt) + QStringLiteral("'), 10);")
        + QStringLiteral("if (!isNaN(line)) {editor.gotoLine(line);}");
}

QStringList showFind()
{
    // The last three pieces are one statement: they make the search field report to the host, as
    // "focusShift", each time it gets the focus.
    return {
        QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor);});"),
        QStringLiteral("$('input.ace_search_field').focus(function() {"),
        QStringLiteral("triggerServerEvent('focusShift',[true]);"),
        QStringLiteral("});"),
    };
}

// --- Cursor ---------------------------------------------------------------------

QString navigate(Direction direction, qint64 count)
{
    // Up is the starting value, so its case only leaves the switch. The switch has no default,
    // which lets the compiler warn when a direction is added without a case. Down with a count of
    // 3 gives "window.editor.navigateDown(3);".
    const char *function = "window.editor.navigateUp";
    switch (direction) {
    case Direction::Down: function = "window.editor.navigateDown"; break;
    case Direction::Left: function = "window.editor.navigateLeft"; break;
    case Direction::Right: function = "window.editor.navigateRight"; break;
    case Direction::Up: break;
    }
    return call(QLatin1String(function), number(count));
}

// Row and column both count from 0, so the start of the text is (0, 0). Ace also drops the
// selection on this move.
QString navigateTo(qint64 row, qint64 column)
{
    return call(QStringLiteral("window.editor.navigateTo"), number(row) + QLatin1Char(',') + number(column));
}

// Ace changes the number at the cursor by this amount; a negative amount lowers it.
QString modifyNumber(qint64 amount)
{
    return call(QStringLiteral("editor.modifyNumber"), number(amount));
}

// --- Undo, clipboard -------------------------------------------------------------

namespace {

// Acts only while the focused element's class is exactly "ace_search_field"; with the focus
// elsewhere the script does nothing. A field with an undo manager of its own is asked first, and
// otherwise the browser's command of the same name runs. Both uses of %1 are filled by the one arg
// call, so the operation must be a name that both of them know.
QStringList inSearchField(const QString &operation)
{
    return {
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("if (focusedEl.undoManager) {focusedEl.undoManager.%1();} else {document.execCommand('%1', false);}")
            .arg(operation),
        QStringLiteral("}"),
    };
}

} // namespace

QStringList searchFieldUndo()
{
    return inSearchField(QStringLiteral("undo"));
}

QStringList searchFieldRedo()
{
    return inSearchField(QStringLiteral("redo"));
}

// The text goes where the focus is: into the search field, or else over the editor's selection. An
// input field knows nothing of Ace's sessions, so its value is put together by hand from the part
// before the selection, the text and the part after it. With "abcd" in the field and "bc"
// selected, pasting "X" gives "aXd".
QStringList paste(const QString &text)
{
    const QString pasted = literal(text);
    return {
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("var textInsert = ") + pasted + QStringLiteral(";"),
        QStringLiteral("var jqEl = $(focusedEl);"),
        QStringLiteral("jqEl.val(jqEl.val().substring(0, focusedEl.selectionStart) + textInsert + "
                       "jqEl.val().substring(focusedEl.selectionEnd));"),
        QStringLiteral("} else {"),
        replaceSelection(text),
        QStringLiteral("}"),
    };
}

// The number is passed on to the page's function: number 4 with cut set gives "cutSelection(4);".
QString copySelection(qint64 number, bool cut)
{
    return (cut ? QStringLiteral("cutSelection(%1);") : QStringLiteral("copySelection(%1);")).arg(number);
}

QString pasteAfterCopies(qint64 number)
{
    return QStringLiteral("pasteAfterCopies(%1);").arg(number);
}

// With the focus in the search field only that field's text is selected, not the document behind
// it.
QStringList selectAll()
{
    return {
        QStringLiteral("var focusedEl = document.activeElement;"),
        QStringLiteral("if(focusedEl.className == 'ace_search_field') {"),
        QStringLiteral("$(focusedEl).select();"),
        QStringLiteral("} else {"),
        QStringLiteral("window.editor.selectAll();"),
        QStringLiteral("}"),
    };
}

// --- Annotations and breakpoints ---------------------------------------------------

QString setAnnotations(const QList<Annotation> &annotations)
{
    // Builds the array literal piece by piece. An empty list gives "[ ]", which takes all
    // annotations away.
    QStringList pieces{QStringLiteral("[")};
    for (qsizetype i = 0; i < annotations.size(); ++i) {
        const Annotation &entry = annotations.at(i);
        // The message stands between single quotes and is escaped for them. The column is fixed at
        // 1; the row counts from 0.
        pieces << QStringLiteral("{") << QStringLiteral("row: ") + number(entry.row) + QLatin1Char(',')
               << QStringLiteral("column: 1,") << QStringLiteral("text: '") + PageText::escape(entry.text) + QStringLiteral("',")
               << QStringLiteral("type: '") + entry.type + QLatin1Char('\'') << QStringLiteral("}");
        // A comma follows every entry but the last, so two entries give "[ {...} , {...} ]"
        // without an empty slot at the end.
        if (i + 1 < annotations.size())
            pieces << QStringLiteral(",");
    }
    pieces << QStringLiteral("]");
    return call(QStringLiteral("window.editor.getSession().setAnnotations"), pieces.join(QLatin1Char(' ')));
}

// The row counts from 0: row 9 is the line that gotoLine calls 10.
QString setBreakpoint(qint64 row)
{
    return call(QStringLiteral("window.editor.getSession().setBreakpoint"), number(row));
}

QString clearBreakpoint(qint64 row)
{
    return call(QStringLiteral("window.editor.getSession().clearBreakpoint"), number(row));
}

// --- Commands without values --------------------------------------------------------

namespace {

// Ace hands an edit to its undo manager only on a zero-delay timer after the
// edit: a step taken before that would take back the step before the edit
// (undo) or redo over it. The edits on their way go to the history first.
QString historyStep(const QString &step)
{
    // markUndoGroup makes Ace hand over the waiting edits at once, so it must stay ahead of the
    // step. The argument true tells Ace not to select the text that the step changed.
    return QStringLiteral("var session = window.editor.getSession(); session.markUndoGroup(); "
                          "session.getUndoManager().%1(true);").arg(step);
}

} // namespace

// Looks the command up in a table built on the first call. Each row pairs the script with its
// delivery, so the caller learns from the same result what to run and how to send it.
CommandScript command(Command command)
{
    using D = Delivery;
    // Ace 1.2.8 extends the selection by a page through the editor, not its
    // selection object.
    static const QMap<Command, CommandScript> table{
        {Command::CenterSelection, {QStringLiteral("editor.centerSelection();"), D::Queued}},
        {Command::ClearAnnotations, {QStringLiteral("window.editor.getSession().clearAnnotations();"), D::Queued}},
        {Command::ClearBreakpoints, {QStringLiteral("window.editor.getSession().clearBreakpoints();"), D::ReadyOnly}},
        // Ace hands edits to its undo manager a moment after they happen, so
        // the page hands pending ones over first; otherwise a text set just
        // before would land in the emptied history.
        {Command::ClearHistory, {QStringLiteral("window.marvolinClearHistory();"), D::Queued}},
        {Command::CommentBlockToggle, {QStringLiteral("editor.toggleBlockComment();"), D::Queued}},
        {Command::CommentToggle, {QStringLiteral("editor.toggleCommentLines();"), D::Queued}},
        {Command::CopyFocusedElement, {QStringLiteral("copyFocusedElement();"), D::Queued}},
        {Command::CutFocusedElement, {QStringLiteral("cutFocusedElement();"), D::Queued}},
        {Command::DeselectAll, {QStringLiteral("window.editor.clearSelection();"), D::ReadyOnly}},
        {Command::FindNext, {QStringLiteral("window.editor.findNext();"), D::ReadyOnly}},
        {Command::FindPrev, {QStringLiteral("window.editor.findPrevious();"), D::ReadyOnly}},
        {Command::Focus, {QStringLiteral("window.editor.focus();"), D::Queued}},
        {Command::Fold, {QStringLiteral("editor.session.toggleFold(true);"), D::Queued}},
        {Command::FoldAll, {QStringLiteral("editor.session.foldAll();"), D::Queued}},
        {Command::GotoPageDown, {QStringLiteral("window.editor.gotoPageDown();"), D::ReadyOnly}},
        {Command::GotoPageUp, {QStringLiteral("window.editor.gotoPageUp();"), D::ReadyOnly}},
        {Command::HideDropZone, {QStringLiteral("hideDropZone();"), D::Queued}},
        {Command::Indent, {QStringLiteral("window.editor.indent();"), D::ReadyOnly}},
        {Command::MatchingExpandTo, {QStringLiteral("editor.jumpToMatching(true,true);"), D::Queued}},
        {Command::MatchingJumpTo, {QStringLiteral("editor.jumpToMatching(true);"), D::Queued}},
        {Command::NavigateEnd, {QStringLiteral("window.editor.navigateFileEnd();"), D::ReadyOnly}},
        {Command::NavigateLineEnd, {QStringLiteral("window.editor.navigateLineEnd();"), D::ReadyOnly}},
        {Command::NavigateLineStart, {QStringLiteral("window.editor.navigateLineStart();"), D::ReadyOnly}},
        {Command::NavigateStart, {QStringLiteral("window.editor.navigateFileStart();"), D::ReadyOnly}},
        {Command::NavigateWordLeft, {QStringLiteral("window.editor.navigateWordLeft();"), D::ReadyOnly}},
        {Command::NavigateWordRight, {QStringLiteral("window.editor.navigateWordRight();"), D::ReadyOnly}},
        {Command::Outdent, {QStringLiteral("window.editor.blockOutdent();"), D::ReadyOnly}},
        {Command::Redo, {historyStep(QStringLiteral("redo")), D::ReadyOnly}},
        {Command::SelectDown, {QStringLiteral("editor.getSelection().selectDown();"), D::Queued}},
        {Command::SelectLine, {QStringLiteral("window.editor.getSession().getSelection().selectLine();"), D::ReadyOnly}},
        {Command::SelectPageDown, {QStringLiteral("editor.selectPageDown();"), D::Queued}},
        {Command::SelectPageUp, {QStringLiteral("editor.selectPageUp();"), D::Queued}},
        {Command::SelectToEnd, {QStringLiteral("editor.getSelection().selectFileEnd();"), D::Queued}},
        {Command::SelectToStart, {QStringLiteral("editor.getSelection().selectFileStart();"), D::Queued}},
        {Command::SelectUp, {QStringLiteral("editor.getSelection().selectUp();"), D::Queued}},
        {Command::SelectWord, {QStringLiteral("window.editor.getSelection().selectWord();"), D::ReadyOnly}},
        {Command::SelectWordLeft, {QStringLiteral("window.editor.getSelection().selectWordLeft();"), D::ReadyOnly}},
        {Command::SelectWordRight, {QStringLiteral("window.editor.getSelection().selectWordRight();"), D::ReadyOnly}},
        {Command::SelectionCopyLinesDown, {QStringLiteral("editor.copyLinesDown();"), D::Queued}},
        {Command::SelectionCopyLinesUp, {QStringLiteral("editor.copyLinesUp();"), D::Queued}},
        {Command::SelectionDuplicate, {QStringLiteral("editor.duplicateSelection();"), D::Queued}},
        {Command::SelectionLowercase, {QStringLiteral("editor.toLowerCase();"), D::Queued}},
        {Command::SelectionMoveLinesDown, {QStringLiteral("editor.moveLinesDown();"), D::Queued}},
        {Command::SelectionMoveLinesUp, {QStringLiteral("editor.moveLinesUp();"), D::Queued}},
        {Command::SelectionSplitLine, {QStringLiteral("editor.splitLine();"), D::Queued}},
        {Command::SelectionTranspose, {QStringLiteral("editor.transposeSelections(1);"), D::Queued}},
        {Command::SelectionTransposeLetters, {QStringLiteral("editor.transposeLetters();"), D::Queued}},
        {Command::SelectionUppercase, {QStringLiteral("editor.toUpperCase();"), D::Queued}},
        {Command::ShowReplace,
         {QStringLiteral("ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor, true);});"), D::ReadyOnly}},
        {Command::ShowSettingsMenu,
         {QStringLiteral("ace.config.loadModule('ace/ext/settings_menu', function(module) "
                         "{module.init(editor);editor.showSettingsMenu();});"),
          D::Queued}},
        {Command::ShowShortcutsMenu,
         {QStringLiteral("ace.config.loadModule('ace/ext/keybinding_menu', function(module) "
                         "{module.init(editor);editor.showKeyboardShortcuts();});"),
          D::Queued}},
        {Command::Undo, {historyStep(QStringLiteral("undo")), D::ReadyOnly}},
        {Command::Unfold, {QStringLiteral("editor.session.toggleFold(false);"), D::Queued}},
        {Command::UnfoldAll, {QStringLiteral("editor.session.unfold();"), D::Queued}},
    };
    // A command without a row gives a default-made CommandScript and no error, so a new command
    // needs a row here to have any effect.
    return table.value(command);
}

// --- Reading the page ---------------------------------------------------------------

QString readSelection()
{
    // Answers with the start offset and the length, as JSON text: with "cd" selected in "ab\ncd"
    // it is "[3,2]". selectRange takes an end instead of a length, so restoring this selection
    // means passing 3 and 5. With nothing selected the length is 0.
    return QStringLiteral("var range = editor.getSelectionRange();var session = editor.getSession();"
                          "var startIndex = session.getDocument().positionToIndex(range.start);"
                          "var endIndex = session.getDocument().positionToIndex(range.end);"
                          "var result = [startIndex, endIndex - startIndex];JSON.stringify(result);");
}

QString readSelectedText()
{
    return QStringLiteral("window.editor.getSelectedText();");
}

QString readCurrentLine()
{
    // The range's start is its upper end whichever way the selection was made, so this can differ
    // from the cursor's row. It counts from 0 and comes back as a string.
    return QStringLiteral("var selRange = window.editor.selection.getRange();selRange.start.row.toString(10);");
}

QString readCurrentColumn()
{
    // The column of that same upper end, from 0 and again as a string.
    return QStringLiteral("var selRange = window.editor.selection.getRange();selRange.start.column.toString(10);");
}

QString readCanUndo()
{
    // Asks the history as it stands; unlike historyStep, it does not hand over waiting edits
    // first.
    return QStringLiteral("window.editor.getSession().getUndoManager().hasUndo();");
}

QString readCanRedo()
{
    return QStringLiteral("window.editor.getSession().getUndoManager().hasRedo();");
}

QString readFolds()
{
    // Copies only the start and end of each fold. Ace's own fold objects link to the fold line
    // that holds them, which links back, and JSON.stringify throws on such a circle. Each entry of
    // the answer has the shape that foldRows reads.
    return QStringLiteral("var folds = editor.session.getAllFolds();var result = [];folds.forEach(function(fold, index) {"
                          "  result[index] = {start:fold.start,end:fold.end};});JSON.stringify(result);");
}

QString readRowFolded(qint64 row)
{
    // Answers with the string '1' or '0', not with a boolean.
    return QStringLiteral("editor.session.isRowFolded(") + number(row) + QStringLiteral(") ? '1' : '0';");
}

QString readHighlightedHtml()
{
    // Wrapped in a function so that its variables do not land among the page's globals. The text
    // is rendered with the editor's current mode and theme, and styles and markup come back
    // together as one JSON object, since the markup needs those styles to show its colours.
    return QStringLiteral("(function() {"
                          "var highlighter = ace.require('ace/ext/static_highlight');"
                          "var result = highlighter.renderSync(editor.getValue(), editor.getSession().getMode(), "
                          "editor.renderer.theme);"
                          "return JSON.stringify({css: result.css, html: result.html});"
                          "})();");
}

QString focusSoon()
{
    // The timer puts the focus off by at least 10 ms, so it comes after the script that is running
    // now and is not undone by what that script still does.
    return QStringLiteral("setTimeout(()=>{window.editor.focus();},10);");
}

// A number outside the list gives an empty name instead of reading past the array: 0 is "abap",
// while -1 and 143 are empty. Setup takes an empty name to mean that no mode is to be set.
QString modeName(int mode)
{
    return mode >= 0 && mode < int(std::size(modeNames)) ? QString::fromLatin1(modeNames[mode]) : QString();
}

// The same bounds rule for themes: 33 is "xcode", and 34 gives an empty name.
QString themeName(int theme)
{
    return theme >= 0 && theme < int(std::size(themeNames)) ? QString::fromLatin1(themeNames[theme]) : QString();
}

// Takes one entry of the list that readFolds answers with. An entry of
// {"start":{"row":2,"column":5},"end":{"row":7,"column":1}} gives the rows 2 and 7; the columns
// are dropped.
std::optional<FoldRows> foldRows(const QJsonValue &fold)
{
    // toObject gives an empty object for anything that is not one, so a null, a number or a
    // missing end needs no check of its own here: it fails the test for "row" below.
    const QJsonValue start = fold.toObject().value(QLatin1String("start"));
    const QJsonValue end = fold.toObject().value(QLatin1String("end"));
    // The test is needed because toInteger gives 0 for a missing value, and that could not be told
    // from a fold that really starts in row 0.
    if (!start.toObject().contains(QLatin1String("row")) || !end.toObject().contains(QLatin1String("row")))
        return std::nullopt;
    return FoldRows{start.toObject().value(QLatin1String("row")).toInteger(),
                    end.toObject().value(QLatin1String("row")).toInteger()};
}

} // namespace EditorScripts
