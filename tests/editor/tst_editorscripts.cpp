/*
 * Checks the JavaScript texts that EditorScripts builds for the editor page, by comparing strings
 * without running them. The option table is the centre: a row is found by name or by the Options
 * member it stands for, and apply turns the row and an Options value into one call. The same apply
 * results are then looked for in the set-up script, so a setter and the set-up cannot drift apart
 * unnoticed. The remaining tests cover reading a fold's rows from JSON and the commands that carry
 * numbers or texts, where the quoting of each literal matters.
 */
#include "editor/editorscripts.h"

#include "testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace EditorScripts;

namespace {

// Finds a table row by its property name, or gives null for an unknown name, which the caller has
// to check. The pointer leads into the table itself and is later compared by address, so options()
// must hand out the same lasting rows on each call.
const Option *row(const QString &name)
{
    for (const Option &option : options()) {
        if (QLatin1String(option.name) == name)
            return &option;
    }
    return nullptr;
}

// `options` with the member of `option` set to `value`.
Options with(const Option &option, const QVariant &value)
{
    // Starts from the defaults, so the result differs from them in at most the one member.
    Options changed;
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(changed.*member)>;
            // For a member pointer, decltype(changed.*member) is a reference type, so the
            // reference is removed before comparing; otherwise neither test would match. The
            // branches are if constexpr because an assignment such as a QString to a bool member
            // must not be compiled for the wrong type.
            if constexpr (std::is_same_v<T, bool>)
                changed.*member = value.toBool();
            else if constexpr (std::is_same_v<T, qint64>)
                changed.*member = value.toLongLong();
            else
                changed.*member = value.toString();
        },
        option.member);
    return changed;
}

} // namespace

// The editor's page calls, without a page: the option table against the
// calls each option's property sends, the set-up that applies each of them
// once, and the commands with the calls they send and how they wait.
class TestEditorScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionCalls_data()
    {
        // A row's values must have exactly the column's type. Plain string literals are taken as
        // QString, but the values of the second column need the explicit QVariant.
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("call");
        QTest::newRow("Autocomplete") << "Autocomplete" << QVariant(false)
                                      << "window.editor.setOptions({enableBasicAutocompletion:false,enableLiveAutocompletion:false});";
        QTest::newRow("AutoMatching") << "AutoMatching" << QVariant(true) << "window.editor.setOptions({behavioursEnabled:true});";
        QTest::newRow("DisplayIndentGuides") << "DisplayIndentGuides" << QVariant(false) << "window.editor.setDisplayIndentGuides(false);";
        // The property says enabled and the page call says read-only, so false has to arrive as
        // true.
        QTest::newRow("Enabled, negated") << "Enabled" << QVariant(false) << "window.editor.setReadOnly(true);";
        QTest::newRow("FadeFoldWidgets") << "FadeFoldWidgets" << QVariant(true) << "window.editor.setFadeFoldWidgets(true);";
        QTest::newRow("FileDropAllowed") << "FileDropAllowed" << QVariant(false) << "window.allowFileDrop = false;";
        // The caption goes into a single-quoted literal. Both kinds of quote and the backslash get
        // a backslash, and the lone line feed comes out as \r\n, so the literal stays on one line.
        QTest::newRow("FileDropCaption, escaped") << "FileDropCaption" << QVariant(QStringLiteral("it's \"a\" \\ b\nc"))
                                                  << "window.fdCaption = 'it\\'s \\\"a\\\" \\\\ b\\r\\nc';";
        QTest::newRow("FileDropCaptionWorking") << "FileDropCaptionWorking" << QVariant(QStringLiteral("<b>Reading</b>"))
                                                << "window.fdWorking = '<b>Reading</b>';";
        // The font family travels as a JSON object instead, where only the double quotes inside
        // the name need escaping.
        QTest::newRow("FontFamily, as JSON") << "FontFamily" << QVariant(QStringLiteral("My \"Mono\""))
                                             << "editor.setOptions({\"fontFamily\":\"My \\\"Mono\\\"\"});";
        QTest::newRow("FontSize, a bare number") << "FontSize" << QVariant(14) << "editor.setFontSize(14);";
        QTest::newRow("PrintMarginColumn") << "PrintMarginColumn" << QVariant(72) << "editor.setPrintMarginColumn(72);";
        QTest::newRow("ShowFoldWidgets") << "ShowFoldWidgets" << QVariant(false) << "editor.setShowFoldWidgets(false);";
        QTest::newRow("ShowGutter") << "ShowGutter" << QVariant(false) << "window.editor.renderer.setShowGutter(false);";
        QTest::newRow("ShowInvisibles") << "ShowInvisibles" << QVariant(true) << "editor.setShowInvisibles(true);";
        QTest::newRow("ShowPrintMargin") << "ShowPrintMargin" << QVariant(true) << "editor.setShowPrintMargin(true);";
        QTest::newRow("TabSize") << "TabSize" << QVariant(3) << "window.editor.getSession().setTabSize(3);";
        QTest::newRow("UseSoftTabs") << "UseSoftTabs" << QVariant(false) << "window.editor.getSession().setUseSoftTabs(false);";
        QTest::newRow("WordWrap") << "WordWrap" << QVariant(true) << "window.editor.getSession().setUseWrapMode(true);";
    }

    void optionCalls()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, call);
        const Option *option = row(property);
        QVERIFY(option);
        QCOMPARE(apply(*option, with(*option, value)), call);
        // Looks the row up again by its member and compares addresses, which proves that it is the
        // same row and not an equal copy.
        QCOMPARE(&EditorScripts::option(option->member), option);
    }

    // One row per option, each with a member of its own; the defaults are the
    // properties' values when the control is made.
    void tableAndDefaults()
    {
        QStringList names;
        for (const Option &option : options())
            names << QLatin1String(option.name);
        // The order is part of the comparison, so a new option must be entered here and in the
        // list of default calls below at the same position as in the table.
        QCOMPARE(names, (QStringList{"Autocomplete", "AutoMatching", "DisplayIndentGuides", "Enabled", "FadeFoldWidgets",
                                     "FileDropAllowed", "FileDropCaption", "FileDropCaptionWorking", "FontFamily", "FontSize",
                                     "PrintMarginColumn", "ShowFoldWidgets", "ShowGutter", "ShowInvisibles", "ShowPrintMargin",
                                     "TabSize", "UseSoftTabs", "WordWrap"}));
        // If two rows shared a member, the lookup by member would give one row for both, and the
        // name would be wrong for the other.
        for (const Option &option : options())
            QCOMPARE(EditorScripts::option(option.member).name, option.name);

        // Nothing is set, so the calls below show the struct's own initial values, for example a
        // font size of 12 and a tab size of 4.
        const Options defaults;
        QStringList applied;
        for (const Option &option : options())
            applied << apply(option, defaults);
        QCOMPARE(applied, (QStringList{
            "window.editor.setOptions({enableBasicAutocompletion:true,enableLiveAutocompletion:true});",
            "window.editor.setOptions({behavioursEnabled:true});",
            "window.editor.setDisplayIndentGuides(true);",
            "window.editor.setReadOnly(false);",
            "window.editor.setFadeFoldWidgets(false);",
            "window.allowFileDrop = true;",
            "window.fdCaption = 'Drop file here to load';",
            "window.fdWorking = 'Loading file...';",
            "editor.setOptions({\"fontFamily\":\"Monospace\"});",
            "editor.setFontSize(12);",
            "editor.setPrintMarginColumn(80);",
            "editor.setShowFoldWidgets(true);",
            "window.editor.renderer.setShowGutter(true);",
            "editor.setShowInvisibles(false);",
            "editor.setShowPrintMargin(false);",
            "window.editor.getSession().setTabSize(4);",
            "window.editor.getSession().setUseSoftTabs(true);",
            "window.editor.getSession().setUseWrapMode(false);",
        }));
    }

    // The set-up creates the editor, then applies the theme, the mode and
    // every option once, with the calls the setters send, and runs the
    // custom scripts last.
    void setupAppliesEachOptionOnce()
    {
        Setup setup;
        setup.contentId = QStringLiteral("it's");
        setup.theme = QStringLiteral("chrome");
        setup.mode = QStringLiteral("markdown");
        // Two options differ from their defaults, so a set-up that ignored the given options would
        // fail: it would send setTabSize(4), and setTabSize(2) would be counted 0 times.
        setup.options.tabSize = 2;
        setup.options.fileDropCaption = QStringLiteral("Drop a note");
        setup.customScripts = {QStringLiteral("defineMode();"), QStringLiteral("defineTheme();")};
        const QString script = EditorScripts::setup(setup);
        // The order is fixed because the theme and mode calls use window.editor, which has to
        // exist by then. The content id sits in a JSON string with double quotes, so its
        // apostrophe stays as it is.
        QVERIFY(script.startsWith(QStringLiteral("marvolinSetupEditor({\"contentId\":\"it's\"});"
                                                 "window.editor.setTheme(\"ace/theme/chrome\");"
                                                 "window.editor.getSession().setMode(\"ace/mode/markdown\");")));
        for (const Option &option : options())
            QVERIFY2(script.count(apply(option, setup.options)) == 1, option.name);
        // Each custom script starts on a line of its own and they keep the order of the list.
        // Coming last, they find the editor already set up.
        QVERIFY(script.endsWith(QStringLiteral("\ndefineMode();\ndefineTheme();")));

        // A custom theme or mode has no name: Ace keeps its own until its script chooses.
        setup.theme.clear();
        setup.mode.clear();
        const QString custom = EditorScripts::setup(setup);
        QVERIFY(!custom.contains(QStringLiteral("setTheme")));
        QVERIFY(!custom.contains(QStringLiteral("setMode")));
    }

    // A fold as the page describes it gives its first and last row, or
    // nothing when either is missing.
    void foldRows_data()
    {
        QTest::addColumn<QString>("fold");
        // Rows count from 0, so -1 cannot be mistaken for a real row. The numbers in the rows
        // below are written as qint64(...) because a plain int would not match the column type.
        QTest::addColumn<qint64>("first"); // -1: none
        QTest::addColumn<qint64>("last");
        QTest::newRow("both rows") << R"({"start":{"row":2,"column":9},"end":{"row":5,"column":0}})" << qint64(2) << qint64(5);
        QTest::newRow("one row") << R"({"start":{"row":7},"end":{"row":7}})" << qint64(7) << qint64(7);
        QTest::newRow("no end") << R"({"start":{"row":2}})" << qint64(-1) << qint64(-1);
        QTest::newRow("end without a row") << R"({"start":{"row":2},"end":{"column":3}})" << qint64(-1) << qint64(-1);
        QTest::newRow("start not an object") << R"({"start":2,"end":{"row":5}})" << qint64(-1) << qint64(-1);
        QTest::newRow("not an object") << "[2, 5]" << qint64(-1) << qint64(-1);
    }

    void foldRows()
    {
        QFETCH(QString, fold);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const QJsonDocument document = QJsonDocument::fromJson(fold.toUtf8());
        // The document is wrapped as an object or as an array, so the row "[2, 5]" reaches
        // foldRows as a real JSON value of the wrong kind.
        const auto rows = EditorScripts::foldRows(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
        QCOMPARE(rows.has_value(), first >= 0);
        // Without a result there is nothing to compare, and reading the empty optional would be
        // undefined.
        if (rows) {
            QCOMPARE(rows->first, first);
            QCOMPARE(rows->last, last);
        }
    }

    // Calls with values: numbers in decimal, texts only inside literals.
    void callsWithValues()
    {
        QCOMPARE(gotoLine(12), QStringLiteral("window.editor.gotoLine(12);"));
        QCOMPARE(navigate(Direction::Down, 3), QStringLiteral("window.editor.navigateDown(3);"));
        QCOMPARE(navigate(Direction::Left, 1), QStringLiteral("window.editor.navigateLeft(1);"));
        QCOMPARE(navigate(Direction::Right, 2), QStringLiteral("window.editor.navigateRight(2);"));
        QCOMPARE(navigate(Direction::Up, 4), QStringLiteral("window.editor.navigateUp(4);"));
        QCOMPARE(navigateTo(2, 6), QStringLiteral("window.editor.navigateTo(2,6);"));
        QCOMPARE(modifyNumber(-1), QStringLiteral("editor.modifyNumber(-1);"));
        QCOMPARE(modifyNumber(0), QStringLiteral("editor.modifyNumber(0);"));
        // Cancelling the prompt gives null, which parseInt turns into NaN, so the isNaN test
        // leaves the cursor where it is. The caption is escaped for its single-quoted literal.
        QCOMPARE(gotoLinePrompt(QStringLiteral("It's a line:")),
                 QStringLiteral("line = parseInt(prompt('It\\'s a line:'), 10);if (!isNaN(line)) {editor.gotoLine(line);}"));
        // The call comes as a list of four pieces. The last three form one focus handler, so they
        // only make a complete statement when joined in this order.
        QCOMPARE(showFind(), (QStringList{"ace.config.loadModule('ace/ext/searchbox', function(e) {e.Search(editor);});",
                                          "$('input.ace_search_field').focus(function() {",
                                          "triggerServerEvent('focusShift',[true]);", "});"}));
        // The sample text tries to end the literal at its quote; escaped, the rest of it remains
        // text. The settingValue flag is up while the value is set, and finally lowers it even if
        // setValue throws. The event carries the caller's number, here 7, followed by what the
        // text check returns.
        QCOMPARE(setText(QStringLiteral("a\");alert(1);//\r\nb"), 7),
                 QStringLiteral("window.settingValue = true;try {window.editor.setValue(\"a\\\");alert(1);//\\r\\nb\");} "
                                "finally {window.settingValue = false;window.triggerServerEvent('textset', [7].concat(window.marvolinTextCheck()));}"));
        // Replacing reports through the same textset event but does not raise the settingValue
        // flag. The line feed stays a lone \n here, unlike in the captions, so the text keeps its
        // line endings.
        QCOMPARE(replaceText(QStringLiteral("a\");\nb"), 3),
                 QStringLiteral("try {window.marvolinReplaceText(\"a\\\");\\nb\");} finally {window.triggerServerEvent('textset', "
                                "[3].concat(window.marvolinTextCheck()));}"));
        // The row is passed on unchanged, 5 as 5, and the column is 1 in both entries. The comma
        // comes before the second entry, so none trails after the last.
        QCOMPARE(setAnnotations({{5, QStringLiteral("it's"), QStringLiteral("warning")}, {1, QStringLiteral("one"), QStringLiteral("error")}}),
                 QStringLiteral("window.editor.getSession().setAnnotations([ { row: 5, column: 1, text: 'it\\'s', type: 'warning' } "
                                ", { row: 1, column: 1, text: 'one', type: 'error' } ]);"));
        // An empty list still gives a call, with an empty array, which takes away the annotations
        // Ace had.
        QCOMPARE(setAnnotations({}), QStringLiteral("window.editor.getSession().setAnnotations([ ]);"));
    }
};

MARVOLIN_TEST_MAIN(TestEditorScripts)
#include "tst_editorscripts.moc"
