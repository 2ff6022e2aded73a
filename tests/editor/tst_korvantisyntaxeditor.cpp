#include "editor/editorscripts.h"
#include "editor/korvantisyntaxeditor.h"
#include "platform/menuhandlers.h"

#include "testenvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

using Editor = KorvantiSyntaxEditor;

QVariant js(Editor &editor, const QString &script)
{
    return editor.executeJavaScriptSync(script, TestEnvironment::waitLimitMs);
}

QString pageText(Editor &editor)
{
    return js(editor, QStringLiteral("editor.getValue()")).toString();
}

// Shows the editor and waits for its handshake and for the state it sends then.
bool waitReady(Editor &editor)
{
    editor.resize(600, 400);
    editor.show();
    if (!TestEnvironment::waitFor([&]() { return editor.isReady(); }, TestEnvironment::waitLimitMs))
        return false;
    return js(editor, QStringLiteral("typeof window.editor")).toString() == QLatin1String("object");
}

// An edit as the user makes it: in the page, not through the host's setter.
void typeInPage(Editor &editor, const QString &script)
{
    editor.executeJavaScript(script);
}

void selectInPage(Editor &editor, int startRow, int startColumn, int endRow, int endColumn)
{
    js(editor, QStringLiteral("editor.selection.setSelectionRange({start: {row: %1, column: %2}, end: {row: %3, column: %4}})")
                   .arg(startRow)
                   .arg(startColumn)
                   .arg(endRow)
                   .arg(endColumn));
}

// An option the host keeps, and how the page shows it.
struct PageOption
{
    const char *name;
    std::function<QVariant(const Editor &)> host;
    const char *page;
};

QList<PageOption> pageOptions()
{
    return {
        {"Autocomplete (basic)", [](const Editor &e) { return QVariant(e.Autocomplete()); }, "editor.getOption('enableBasicAutocompletion')"},
        {"Autocomplete (live)", [](const Editor &e) { return QVariant(e.Autocomplete()); }, "editor.getOption('enableLiveAutocompletion')"},
        {"AutoMatching", [](const Editor &e) { return QVariant(e.AutoMatching()); }, "editor.getOption('behavioursEnabled')"},
        {"DisplayIndentGuides", [](const Editor &e) { return QVariant(e.DisplayIndentGuides()); }, "editor.getDisplayIndentGuides()"},
        {"Enabled", [](const Editor &e) { return QVariant(e.Enabled()); }, "!editor.getReadOnly()"},
        {"FadeFoldWidgets", [](const Editor &e) { return QVariant(e.FadeFoldWidgets()); }, "editor.getFadeFoldWidgets()"},
        {"FileDropAllowed", [](const Editor &e) { return QVariant(e.FileDropAllowed()); }, "window.allowFileDrop"},
        {"FileDropCaption", [](const Editor &e) { return QVariant(e.FileDropCaption()); }, "window.fdCaption"},
        {"FileDropCaptionWorking", [](const Editor &e) { return QVariant(e.FileDropCaptionWorking()); }, "window.fdWorking"},
        {"FontFamily", [](const Editor &e) { return QVariant(e.FontFamily()); }, "editor.getOption('fontFamily')"},
        // The size as drawn: the host's points are the page's pixels.
        {"FontSize", [](const Editor &e) { return QVariant(e.FontSize()); }, "parseFloat(getComputedStyle(editor.container).fontSize)"},
        {"PrintMarginColumn", [](const Editor &e) { return QVariant(e.PrintMarginColumn()); }, "editor.getPrintMarginColumn()"},
        {"ShowFoldWidgets", [](const Editor &e) { return QVariant(e.ShowFoldWidgets()); }, "editor.getShowFoldWidgets()"},
        {"ShowGutter", [](const Editor &e) { return QVariant(e.ShowGutter()); }, "editor.renderer.getShowGutter()"},
        {"ShowInvisibles", [](const Editor &e) { return QVariant(e.ShowInvisibles()); }, "editor.getShowInvisibles()"},
        {"ShowPrintMargin", [](const Editor &e) { return QVariant(e.ShowPrintMargin()); }, "editor.getShowPrintMargin()"},
        {"TabSize", [](const Editor &e) { return QVariant(e.TabSize()); }, "editor.getSession().getTabSize()"},
        {"UseSoftTabs", [](const Editor &e) { return QVariant(e.UseSoftTabs()); }, "editor.getSession().getUseSoftTabs()"},
        {"WordWrap", [](const Editor &e) { return QVariant(e.WordWrap()); }, "editor.getSession().getUseWrapMode()"},
    };
}

// Every option away from its default.
void assignOtherOptions(Editor &editor)
{
    editor.setAutocomplete(false);
    editor.setAutoMatching(false);
    editor.setDisplayIndentGuides(false);
    editor.setEnabled(false);
    editor.setFadeFoldWidgets(true);
    editor.setFileDropAllowed(false);
    editor.setFileDropCaption(QStringLiteral("Drop a note"));
    editor.setFileDropCaptionWorking(QStringLiteral("Reading the note"));
    editor.setFontFamily(QStringLiteral("Courier"));
    editor.setFontSize(15);
    editor.setPrintMarginColumn(72);
    editor.setShowFoldWidgets(false);
    editor.setShowGutter(false);
    editor.setShowInvisibles(true);
    editor.setShowPrintMargin(true);
    editor.setTabSize(3);
    editor.setUseSoftTabs(false);
    editor.setWordWrap(true);
}

} // namespace

// The source editor against its real page (Ace in the web view): the state it
// keeps for the host, the page events it turns into signals, and its commands.
class TestKorvantiSyntaxEditor : public QObject
{
    Q_OBJECT

    // The editor the command rows share, made by the first of them.
    std::unique_ptr<Editor> m_commandEditor;

private Q_SLOTS:
    void cleanupTestCase() { m_commandEditor.reset(); }

    void stateWaitsForTheHandshake()
    {
        Editor editor;
        const QString text = QStringLiteral("# Title\n\nSome text.\n");
        editor.setText(text);
        editor.setMode(Editor::Modes::Markdown);
        editor.setTheme(Editor::Themes::Chrome);
        editor.setTabSize(2);
        editor.setWordWrap(true);
        editor.setEnabled(false);
        editor.setFontSize(14);
        editor.setFileDropCaption(QStringLiteral("it's \"quoted\" \\ <b>here</b>"));
        editor.ClearHistory();    // queued
        editor.Indent();          // ready-only: lost
        editor.AddBreakpoint(1);  // ready-only: lost
        editor.CommentToggle();   // queued, then overwritten by the text sent at the handshake
        // A save while the page loads must not write an empty file.
        QCOMPARE(editor.Text(), text);
        QCOMPARE(editor.SelStart(), 0);
        QVERIFY(!editor.CanUndo());

        QSignalSpy ready(&editor, &Editor::UIReady);
        QSignalSpy changed(&editor, &Editor::Change);
        QVERIFY(waitReady(editor));
        QCOMPARE(ready.size(), 1);
        QCOMPARE(pageText(editor), text);
        QCOMPARE(js(editor, QStringLiteral("editor.getSession().$modeId")).toString(), QStringLiteral("ace/mode/markdown"));
        QCOMPARE(js(editor, QStringLiteral("editor.getTheme()")).toString(), QStringLiteral("ace/theme/chrome"));
        QCOMPARE(js(editor, QStringLiteral("editor.getSession().getTabSize()")).toInt(), 2);
        QVERIFY(js(editor, QStringLiteral("editor.getSession().getUseWrapMode()")).toBool());
        QVERIFY(js(editor, QStringLiteral("editor.getReadOnly()")).toBool());
        QCOMPARE(js(editor, QStringLiteral("editor.getFontSize()")).toInt(), 14);
        QCOMPARE(js(editor, QStringLiteral("window.fdCaption")).toString(), QStringLiteral("it's \"quoted\" \\ <b>here</b>"));
        QVERIFY(!editor.IsBreakpoint(1));

        // The text a page starts with is not an edit: nothing to undo, no Change.
        QVERIFY(!editor.CanUndo());
        editor.Undo();
        QTest::qWait(1200);
        QCOMPARE(editor.Text(), text);
        QCOMPARE(changed.size(), 0);
    }

    // Options, the mode and the theme assigned while the page loads wait in
    // the editor, not among the page's waiting scripts: the set-up applies
    // each of them once. Queued commands still wait there.
    void optionsWaitInTheEditor()
    {
        Editor editor;
        assignOtherOptions(editor);
        editor.setMode(Editor::Modes::Markdown);
        editor.setTheme(Editor::Themes::Chrome);
        QCOMPARE(editor.waitingScripts(), QStringList());
        editor.CommentToggle();
        QCOMPARE(editor.waitingScripts(), QStringList{QStringLiteral("editor.toggleCommentLines();")});
    }

    // What the host reads is what the page shows, whether an option was never
    // assigned, assigned while the page loads, or assigned afterwards.
    void optionsAgreeWithThePage_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("never assigned") << 0;
        QTest::newRow("assigned before ready") << 1;
        QTest::newRow("assigned after ready") << 2;
    }

    void optionsAgreeWithThePage()
    {
        QFETCH(int, when);
        Editor editor;
        if (when == 1)
            assignOtherOptions(editor);
        QVERIFY(waitReady(editor));
        if (when == 2)
            assignOtherOptions(editor);
        for (const PageOption &option : pageOptions()) {
            const QString page = js(editor, QString::fromLatin1(option.page)).toString();
            const QString host = option.host(editor).toString();
            QVERIFY2(page == host, qPrintable(QStringLiteral("%1: the page shows %2, the host reads %3")
                                                  .arg(QLatin1String(option.name), page, host)));
        }
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");
        QTest::newRow("line feeds") << QStringLiteral("ab\ncd\nlast line") << QStringLiteral("last");
        QTest::newRow("CR LF") << QStringLiteral("ab\r\ncd\r\nlast line") << QStringLiteral("last");
        QTest::newRow("outside the BMP") << QString::fromUtf8("😀 smile\n🎉 party time") << QStringLiteral("party");
        QTest::newRow("empty") << QString() << QString();
    }

    void textRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, selected);
        Editor editor;
        QVERIFY(waitReady(editor));
        QSignalSpy changed(&editor, &Editor::Change);
        editor.setText(text);
        QCOMPARE(editor.Text(), text);
        QCOMPARE(editor.GetLine(1), text.split(QLatin1Char('\n')).value(1));
        if (!selected.isEmpty()) {
            // Offsets from the host select exactly that part of Text() in the page...
            const qint64 start = text.indexOf(selected);
            editor.setSelStart(start);
            editor.setSelLength(selected.size());
            QCOMPARE(editor.SelText(), selected);
            // ...and a selection made in the page reads back as the same offsets.
            editor.DeselectAll();
            const QStringList lines = text.split(QLatin1Char('\n'));
            const int row = lines.size() - 1;
            const int column = lines.last().indexOf(selected);
            selectInPage(editor, row, column, row, column + selected.size());
            QCOMPARE(editor.SelStart(), start);
            QCOMPARE(editor.SelLength(), selected.size());
        }
        QTest::qWait(1200);
        QCOMPARE(changed.size(), 0);
    }

    void emptiedEditorReadsEmpty()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("something"));
        typeInPage(editor, QStringLiteral("editor.selectAll(); editor.insert('');"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QString(), TestEnvironment::waitLimitMs);
    }

    // Keys typed into the editor before its page is ready (the window has
    // just appeared) wait for the page and land in order, where the user
    // clicked meanwhile (below the text: at its end), before the keys typed
    // after them; a command that reads the text meanwhile (a save) waits
    // for them.
    void keysBeforeThePageIsReady()
    {
        Editor editor;
        editor.setMode(Editor::Modes::Markdown);
        editor.setText(QStringLiteral("the text\nits end"));
        editor.resize(600, 400);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QVERIFY(TestEnvironment::waitFor([&]() { return editor.focusProxy() != nullptr; }));
        QVERIFY(!editor.isReady());
        QTest::mouseClick(editor.focusProxy(), Qt::LeftButton, {}, QPoint(400, 300));
        QVERIFY(editor.focusProxy()->hasFocus());
        QTest::keyClicks(editor.focusProxy(), QStringLiteral(", early"));
        QTest::keyClick(editor.focusProxy(), Qt::Key_Return);
        editor.SettleEdits();
        QCOMPARE(editor.Text(), QStringLiteral("the text\nits end, early\n"));
        QTest::keyClicks(editor.focusProxy(), QStringLiteral("then"));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("the text\nits end, early\nthen"), TestEnvironment::waitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("the text\nits end, early\nthen"), TestEnvironment::waitLimitMs);
    }

    void changeArrivesOnceAfterTheEditsSettle()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("abc"));
        QSignalSpy changed(&editor, &Editor::Change);
        // Hosts read the page from their Change handler (the cursor's column is
        // kept nowhere else).
        QStringList seen;
        connect(&editor, &Editor::Change, &editor, [&]() { seen << editor.Text() + QString::number(editor.CurrentColumn()); });
        for (int i = 0; i < 4; ++i) {
            typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert('x');"));
            QTest::qWait(200);
        }
        QCOMPARE(changed.size(), 0);
        QVERIFY(changed.wait(TestEnvironment::waitLimitMs));
        QTest::qWait(300);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(seen, QStringList{QStringLiteral("abcxxxx7")});

        // An edit that only changes letter case is an edit.
        typeInPage(editor, QStringLiteral("editor.selection.setSelectionRange({start: {row: 0, column: 0}, end: {row: 0, "
                                          "column: 1}}); editor.insert('A');"));
        QVERIFY(changed.wait(TestEnvironment::waitLimitMs));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("Abcxxxx"), TestEnvironment::waitLimitMs);

        // The text follows each edit at once; the pause comes after it.
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert('!');"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("Abcxxxx!"), TestEnvironment::waitLimitMs);
        QCOMPARE(changed.size(), 2);
        QVERIFY(changed.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(changed.size(), 3);

        // A text set by the host raises nothing, and cancels a report still pending.
        typeInPage(editor, QStringLiteral("editor.insert('?');"));
        editor.setText(QStringLiteral("from the host"));
        QTest::qWait(1300);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(editor.Text(), QStringLiteral("from the host"));
    }

    void selectionReports()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("first line\nsecond line"));
        editor.setSelLength(0);
        editor.setSelStart(0);
        QSignalSpy selection(&editor, &Editor::SelChange);
        // The page reports a selection a moment after it settles, once for
        // each pause it saw in the changes above: all are in once it is quiet.
        for (int reports = 0; reports < 10 && selection.wait(500); ++reports)
            ;
        selection.clear();

        selectInPage(editor, 1, 0, 1, 6);
        QVERIFY(TestEnvironment::waitFor([&]() { return selection.size() >= 2; }));
        QTest::qWait(200);
        // One for the range, one for the text.
        QCOMPARE(selection.size(), 2);
        QCOMPARE(editor.SelStart(), 11);
        QCOMPARE(editor.SelLength(), 6);
        QCOMPARE(editor.SelText(), QStringLiteral("second"));
        QCOMPARE(editor.CurrentLine(), 1);
        QCOMPARE(editor.CurrentColumn(), 0);

        // A backwards selection, one past the end, one before the start.
        editor.setSelStart(5);
        editor.setSelLength(-3);
        QCOMPARE(editor.SelText(), QStringLiteral("rst"));
        editor.setSelLength(0);
        editor.setSelStart(1000);
        QCOMPARE(editor.SelStart(), 22);
        editor.setSelStart(-4);
        QCOMPARE(editor.SelStart(), 0);
    }

    void undoAndRedo()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("one"));
        editor.ClearHistory();
        // A text set and its history cleared cannot be undone.
        QVERIFY(!editor.CanUndo());
        editor.Undo();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one"), TestEnvironment::waitLimitMs);

        // Two steps, each its own: one Undo takes back one of them, and only one.
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert(' two');"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two"), TestEnvironment::waitLimitMs);
        QVERIFY(TestEnvironment::waitFor([&]() { return editor.CanUndo(); }));
        typeInPage(editor, QStringLiteral("editor.insert(' three');"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two three"), TestEnvironment::waitLimitMs);
        editor.Undo();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two"), TestEnvironment::waitLimitMs);
        QTest::qWait(300);
        QCOMPARE(editor.Text(), QStringLiteral("one two"));
        QVERIFY(editor.CanUndo());
        editor.Undo();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one"), TestEnvironment::waitLimitMs);
        QVERIFY(editor.CanRedo());
        QVERIFY(!editor.IsDirty());
        editor.Redo();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two"), TestEnvironment::waitLimitMs);
        QVERIFY(editor.IsDirty());
    }

    // An Undo or Redo right after an edit, before the page has handed the
    // edit to its history: Undo takes back that edit, and Redo finds nothing
    // to redo over it.
    void historyStepRightAfterAnEdit()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("one"));
        editor.ClearHistory();
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert(' two');"));
        QVERIFY(TestEnvironment::waitFor([&]() { return editor.CanUndo(); }));
        // Each edit and its step in one turn of the page.
        using EditorScripts::Command;
        typeInPage(editor, QStringLiteral("editor.insert(' three');") + EditorScripts::command(Command::Undo).script);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two"), TestEnvironment::waitLimitMs);
        typeInPage(editor, QStringLiteral("editor.insert(' four');") + EditorScripts::command(Command::Redo).script);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("one two four"), TestEnvironment::waitLimitMs);
        QTest::qWait(300);
        QCOMPARE(editor.Text(), QStringLiteral("one two four"));
    }

    void findAndReplace()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("alpha beta Alpha it's a \\path\nalpha"));
        editor.setSelStart(0);
        editor.setSelLength(0);

        editor.Find(QStringLiteral("alpha"), false, true, true, false);
        QCOMPARE(editor.SelStart(), 0);
        QCOMPARE(editor.SelLength(), 5);
        editor.FindNext();
        QCOMPARE(editor.SelStart(), 30);
        editor.FindPrev();
        QCOMPARE(editor.SelStart(), 0);

        // Quotes and backslashes are searched for literally.
        editor.Find(QStringLiteral("it's a \\path"), false, true, false, false);
        QCOMPARE(editor.SelText(), QStringLiteral("it's a \\path"));

        editor.Find(QStringLiteral("beta"), false, true, false, false);
        editor.Replace(QStringLiteral("gamma"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("alpha gamma Alpha it's a \\path\nalpha"), TestEnvironment::waitLimitMs);
        editor.Find(QStringLiteral("alpha"), false, true, false, true);
        editor.ReplaceAll(QStringLiteral("x"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("x gamma x it's a \\path\nx"), TestEnvironment::waitLimitMs);
    }

    void foldsAndBreakpoints()
    {
        Editor editor;
        editor.setMode(Editor::Modes::Tavlo);
        QVERIFY(waitReady(editor));
        QSignalSpy added(&editor, &Editor::FoldAdded);
        QSignalSpy removed(&editor, &Editor::FoldRemoved);
        editor.setText(QStringLiteral("for i = 0 to 1\n  x = i\nnext\nwhile x\n  y\nend\n"));
        editor.FoldAll();
        QVERIFY(TestEnvironment::waitFor([&]() { return added.size() == 2; }));
        QCOMPARE(editor.GetFolds(), (QList<Editor::FoldRange>{{0, 3}, {3, 6}}));
        QCOMPARE(added.first(), (QVariantList{0, 2}));
        QVERIFY(editor.IsRowFolded(1));
        QVERIFY(!editor.IsRowFolded(6));
        editor.UnfoldAll();
        QVERIFY(TestEnvironment::waitFor([&]() { return removed.size() == 2; }));
        QVERIFY(editor.GetFolds().isEmpty());

        editor.AddBreakpoint(3);
        editor.AddBreakpoint(3);
        editor.AddBreakpoint(1);
        QVERIFY(editor.IsBreakpoint(3));
        QCOMPARE(js(editor, QStringLiteral("Object.keys(editor.getSession().getBreakpoints()).join(',')")).toString(),
                 QStringLiteral("1,3"));
        editor.RemoveBreakpoint(3);
        QVERIFY(!editor.IsBreakpoint(3));
        QCOMPARE(js(editor, QStringLiteral("Object.keys(editor.getSession().getBreakpoints()).join(',')")).toString(),
                 QStringLiteral("1"));

        // A click in the gutter reaches the host as its page event.
        QSignalSpy breakpointAdded(&editor, &Editor::BreakpointAdded);
        editor.executeJavaScript(QStringLiteral("triggerServerEvent('addBreakpoint',[4]);"));
        QVERIFY(breakpointAdded.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(breakpointAdded.first(), QVariantList{4});
        QVERIFY(editor.IsBreakpoint(4));
        editor.ClearBreakpoints();
        QVERIFY(!editor.IsBreakpoint(1) && !editor.IsBreakpoint(4));
    }

    void modesAndThemes()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setMode(Editor::Modes::Markdown);
        editor.setTheme(Editor::Themes::TomorrowNightEighties);
        // Both come from files of the library, loaded when first chosen.
        QVERIFY(TestEnvironment::waitFor([&]() {
            return js(editor, QStringLiteral("editor.getSession().getMode().$id")).toString()
                    == QLatin1String("ace/mode/markdown")
                && js(editor, QStringLiteral("editor.renderer.theme && editor.renderer.theme.cssClass")).toString()
                    == QLatin1String("ace-tomorrow-night-eighties");
        }));

        // Custom leaves the mode in effect; a registered custom mode takes over.
        editor.setMode(Editor::Modes::Custom);
        QCOMPARE(js(editor, QStringLiteral("editor.getSession().getMode().$id")).toString(), QStringLiteral("ace/mode/markdown"));
        editor.setModeName(QStringLiteral("shout"));
        editor.AddMode(QStringLiteral("shout"), QStringLiteral(
            "ace.define('ace/mode/shout', ['require','exports','module','ace/lib/oop','ace/mode/text'], "
            "function(require, exports) { var Text = require('ace/mode/text').Mode;"
            "var Mode = function() { Text.call(this); }; require('ace/lib/oop').inherits(Mode, Text);"
            "Mode.prototype.$id = 'ace/mode/shout'; exports.Mode = Mode; });"));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return js(editor, QStringLiteral("editor.getSession().getMode().$id")).toString() == QLatin1String("ace/mode/shout");
        }));

        // The program's own language mode: keywords in any case, comments,
        // strings with doubled quotes.
        editor.setMode(Editor::Modes::Tavlo);
        editor.setText(QStringLiteral("IF x Then ' a comment // still\ns = \"say \"\"hi\"\"\""));
        const QJsonArray first = QJsonDocument::fromJson(
            js(editor, QStringLiteral("JSON.stringify(editor.getSession().getTokens(0))")).toString().toUtf8()).array();
        QCOMPARE(first.at(0).toObject().value(QLatin1String("type")).toString(), QStringLiteral("keyword.control.tavlo"));
        QCOMPARE(first.last().toObject().value(QLatin1String("type")).toString(), QStringLiteral("comment.line.apostrophe.tavlo"));
        const QString second = js(editor, QStringLiteral("JSON.stringify(editor.getSession().getTokens(1))")).toString();
        QVERIFY(second.contains(QLatin1String("constant.character.escape.apostrophe.tavlo")));

        const QString html = editor.toHTML(true);
        QVERIFY(html.startsWith(QStringLiteral("<style>")));
        QVERIFY(html.contains(QStringLiteral("ace_line")));
        QVERIFY(!editor.toHTML(false).contains(QStringLiteral("<style>")));
    }

    // Code in a ```js block that the library takes for a JSX tag ("<div",
    // "i<n") ends with its fence: the Markdown after it is Markdown again, and
    // the tokenizer meets no state it cannot find.
    void markdownCodeBlockEndsAtItsFence()
    {
        Editor editor;
        editor.setMode(Editor::Modes::Markdown);
        QVERIFY(waitReady(editor));
        QVERIFY(TestEnvironment::waitFor([&]() {
            return js(editor, QStringLiteral("editor.getSession().getMode().$id")).toString() == QLatin1String("ace/mode/markdown");
        }));
        js(editor, QStringLiteral("window.tokenizerErrors = [];"
                                  "ace.require('ace/tokenizer').Tokenizer.prototype.reportError = function (message, data) {"
                                  "  window.tokenizerErrors.push(message + ': ' + data); };"));
        editor.setText(QStringLiteral("```js\nvar a = <div>\n```\n# After\n\n```js\nvar b = <App />;\n```\n"));
        const QString types = js(editor, QStringLiteral(
            "var types = [];"
            "for (var row = 0; row < editor.session.getLength(); ++row)"
            "  types.push(editor.session.getTokens(row).map(function (t) { return t.type; }).join(' '));"
            "JSON.stringify(types);")).toString();
        QCOMPARE(js(editor, QStringLiteral("JSON.stringify(window.tokenizerErrors)")).toString(), QStringLiteral("[]"));
        const QJsonArray rows = QJsonDocument::fromJson(types.toUtf8()).array();
        QVERIFY2(rows.at(3).toString().startsWith(QLatin1String("markup.heading.1")), qPrintable(types));
    }

    // Modes that check their syntax do it in a worker of the library's own:
    // it starts from the program's pages and marks the faulty line.
    void syntaxCheckingWorkers_data()
    {
        QTest::addColumn<Editor::Modes>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::newRow("javascript") << Editor::Modes::Javascript << QStringLiteral("let a = 1;\nlet = ;\n") << 1;
        QTest::newRow("json") << Editor::Modes::Json << QStringLiteral("{\n  \"a\": 1,\n  \"b\":\n}\n") << 3;
    }

    void syntaxCheckingWorkers()
    {
        QFETCH(Editor::Modes, mode);
        QFETCH(QString, text);
        QFETCH(int, row);
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setMode(mode);
        editor.setText(text);
        QVERIFY(TestEnvironment::waitFor([&]() {
            return js(editor, QStringLiteral("editor.getSession().getAnnotations().some(function (a) {"
                                             "  return a.type === 'error' && a.row === %1; })").arg(row)).toBool();
        }, TestEnvironment::waitLimitMs));
    }

    void editingCommands()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("line %1").arg(i);
        editor.setText(lines.join(QLatin1Char('\n')));
        editor.GotoLine(5);
        QCOMPARE(editor.CurrentLine(), 4);

        // A page is as many rows as the view shows whole; the selection runs
        // that many rows down from the cursor, or up.
        const int page = js(editor, QStringLiteral("Math.floor(editor.renderer.layerConfig.height / "
                                                   "editor.renderer.layerConfig.lineHeight)")).toInt();
        QVERIFY2(page >= 10, qPrintable(QString::number(page)));
        const auto offsetOfRow = [&lines](int row) {
            qint64 offset = 0;
            for (int i = 0; i < row; ++i)
                offset += lines[i].size() + 1;
            return offset;
        };
        const auto rowsText = [&lines](int from, int count) { return lines.mid(from, count).join(QLatin1Char('\n')) + '\n'; };
        editor.SelectPageDown();
        QTRY_COMPARE_WITH_TIMEOUT(editor.SelText(), rowsText(4, page), TestEnvironment::waitLimitMs);
        QCOMPARE(editor.SelStart(), offsetOfRow(4));
        QCOMPARE(editor.SelLength(), offsetOfRow(4 + page) - offsetOfRow(4));
        QCOMPARE(js(editor, QStringLiteral("editor.getCursorPosition().row")).toInt(), 4 + page);
        editor.GotoLine(100);
        editor.SelectPageUp();
        QTRY_COMPARE_WITH_TIMEOUT(editor.SelText(), rowsText(99 - page, page), TestEnvironment::waitLimitMs);
        QCOMPARE(editor.SelStart(), offsetOfRow(99 - page));
        QCOMPARE(editor.SelLength(), offsetOfRow(99) - offsetOfRow(99 - page));
        // Up from the cursor: the cursor is at its top, the anchor where it was.
        QCOMPARE(js(editor, QStringLiteral("editor.getCursorPosition().row")).toInt(), 99 - page);
        QCOMPARE(js(editor, QStringLiteral("editor.selection.getSelectionAnchor().row")).toInt(), 99);
        editor.GotoLine(5);

        // The go-to-line prompt reads a number from the start of the answer.
        js(editor, QStringLiteral("window.prompt = function () { return '12abc'; }"));
        editor.ShowGotoLine(QStringLiteral("It's a \"line\":"));
        QCOMPARE(editor.CurrentLine(), 11);

        editor.NavigateTo(2, 6);
        editor.SelectionModifyNumber(-1);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text().section(QLatin1Char('\n'), 2, 2), QStringLiteral("line 2"), TestEnvironment::waitLimitMs);

        editor.NavigateTo(0, 0);
        editor.InsertLines({QStringLiteral("new 1"), QStringLiteral("new 2\nnew 3")});
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text().section(QLatin1Char('\n'), 0, 3), QStringLiteral("new 1\nnew 2\nnew 3\nline 1"), TestEnvironment::waitLimitMs);

        editor.ShowFind();
        QVERIFY(TestEnvironment::waitFor(
            [&]() { return js(editor, QStringLiteral("document.querySelectorAll('.ace_search').length")).toInt() == 1; }));
    }

    // What each cursor, selection and editing command does in the page, and
    // whether it waits for a page that is not ready yet (queued) or is
    // dropped then. Every row starts from its text, mode and cursor.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("setup");    // places the cursor or selection
        QTest::addColumn<QString>("expected"); // the text afterwards
        QTest::addColumn<QString>("selected"); // the selected text afterwards, when it counts
        QTest::addColumn<QString>("check");    // what else holds in the page afterwards

        const QString text = QStringLiteral("alpha beta\ngamma (delta)\n  epsilon 41\nZeta");
        QStringList numbered;
        for (int i = 1; i <= 200; ++i)
            numbered << QStringLiteral("line %1").arg(i);
        const QString lines = numbered.join(QLatin1Char('\n'));
        const auto at = [](int row, int column) { return QStringLiteral("editor.selection.moveTo(%1, %2);").arg(row).arg(column); };
        const auto select = [](int row, int column, int endRow, int endColumn) {
            return QStringLiteral("editor.selection.setSelectionRange({start: {row: %1, column: %2}, end: {row: %3, column: %4}});")
                .arg(row).arg(column).arg(endRow).arg(endColumn);
        };
        const auto cursor = [](int row, int column) {
            return QStringLiteral("editor.getCursorPosition().row == %1 && editor.getCursorPosition().column == %2 "
                                  "&& editor.selection.isEmpty()").arg(row).arg(column);
        };
        const QString page = QStringLiteral("Math.floor(editor.renderer.layerConfig.height / editor.renderer.layerConfig.lineHeight)");
        const auto row = [](const char *name, bool queued, const QString &mode, const QString &start, const QString &setup,
                            const QString &expected, const QString &selected, const QString &check) {
            QTest::newRow(name) << QString::fromLatin1(name) << queued << mode << start << setup << expected << selected << check;
        };
        const QString md = QStringLiteral("markdown");
        const QString js = QStringLiteral("javascript");
        const QString none;

        row("CenterSelection", true, md, lines, QStringLiteral("editor.renderer.scrollToRow(0);") + at(150, 0), lines, none,
            QStringLiteral("Math.abs(editor.session.getScrollTop() + editor.renderer.$size.scrollerHeight / 2"
                           " - 150.5 * editor.renderer.lineHeight) <= editor.renderer.lineHeight"));
        row("GotoPageDown", false, md, lines, at(4, 0), lines, none,
            QStringLiteral("editor.getCursorPosition().row == 4 + %1 && editor.selection.isEmpty()").arg(page));
        row("GotoPageUp", false, md, lines, at(150, 0), lines, none,
            QStringLiteral("editor.getCursorPosition().row == 150 - %1 && editor.selection.isEmpty()").arg(page));
        // From inside brackets: to the closing one, selecting what lies
        // between; expanding selects all that the brackets hold.
        row("MatchingJumpTo", true, js, text, at(1, 9), text, QStringLiteral("lta"),
            QStringLiteral("editor.getCursorPosition().column == 12"));
        row("MatchingExpandTo", true, js, text, at(1, 9), text, QStringLiteral("delta"), none);
        row("NavigateEnd", false, md, text, at(0, 0), text, none, cursor(3, 4));
        row("NavigateLineEnd", false, md, text, at(1, 0), text, none, cursor(1, 13));
        row("NavigateLineStart", false, md, text, at(2, 8), text, none, cursor(2, 2));
        row("NavigateStart", false, md, text, at(2, 3), text, none, cursor(0, 0));
        row("NavigateWordLeft", false, md, text, at(0, 8), text, none, cursor(0, 6));
        row("NavigateWordRight", false, md, text, at(0, 0), text, none, cursor(0, 5));
        row("SelectDown", true, md, text, at(0, 2), text, QStringLiteral("pha beta\nga"), none);
        row("SelectLine", false, md, text, at(1, 3), text, QStringLiteral("gamma (delta)\n"), none);
        row("SelectPageDown", true, md, lines, at(4, 0), lines, none,
            QStringLiteral("editor.getCursorPosition().row == 4 + %1 && editor.selection.getSelectionAnchor().row == 4").arg(page));
        row("SelectPageUp", true, md, lines, at(150, 0), lines, none,
            QStringLiteral("editor.getCursorPosition().row == 150 - %1 && editor.selection.getSelectionAnchor().row == 150").arg(page));
        row("SelectToEnd", true, md, text, at(2, 2), text, QStringLiteral("epsilon 41\nZeta"), none);
        row("SelectToStart", true, md, text, at(1, 5), text, QStringLiteral("alpha beta\ngamma"), none);
        row("SelectUp", true, md, text, at(1, 5), text, QStringLiteral(" beta\ngamma"), none);
        row("SelectWord", false, md, text, at(0, 7), text, QStringLiteral("beta"), none);
        row("SelectWordLeft", false, md, text, at(0, 10), text, QStringLiteral("beta"), none);
        row("SelectWordRight", false, md, text, at(0, 0), text, QStringLiteral("alpha"), none);
        row("CommentToggle", true, js, text, at(0, 2), QStringLiteral("// alpha beta\ngamma (delta)\n  epsilon 41\nZeta"), none, none);
        row("CommentBlockToggle", true, js, text, select(0, 6, 0, 10),
            QStringLiteral("alpha /*beta*/\ngamma (delta)\n  epsilon 41\nZeta"), none, none);
        row("Indent", false, md, text, at(0, 0), QStringLiteral("    alpha beta\ngamma (delta)\n  epsilon 41\nZeta"), none, none);
        row("Outdent", false, md, text, at(2, 5), QStringLiteral("alpha beta\ngamma (delta)\nepsilon 41\nZeta"), none, none);
        row("SelectionCopyLinesDown", true, md, text, at(0, 2),
            QStringLiteral("alpha beta\nalpha beta\ngamma (delta)\n  epsilon 41\nZeta"), none, cursor(1, 2));
        row("SelectionCopyLinesUp", true, md, text, at(0, 2),
            QStringLiteral("alpha beta\nalpha beta\ngamma (delta)\n  epsilon 41\nZeta"), none, cursor(0, 2));
        row("SelectionDuplicate", true, md, text, select(0, 6, 0, 10),
            QStringLiteral("alpha betabeta\ngamma (delta)\n  epsilon 41\nZeta"), none, none);
        row("SelectionLowercase", true, md, text, select(3, 0, 3, 4), QStringLiteral("alpha beta\ngamma (delta)\n  epsilon 41\nzeta"),
            QStringLiteral("zeta"), none);
        row("SelectionUppercase", true, md, text, select(0, 0, 0, 5), QStringLiteral("ALPHA beta\ngamma (delta)\n  epsilon 41\nZeta"),
            QStringLiteral("ALPHA"), none);
        row("SelectionMoveLines", true, md, text, at(0, 2), QStringLiteral("gamma (delta)\nalpha beta\n  epsilon 41\nZeta"), none,
            cursor(1, 2));
        row("SelectionMoveLinesUp", true, md, text, at(1, 2), QStringLiteral("gamma (delta)\nalpha beta\n  epsilon 41\nZeta"), none,
            cursor(0, 2));
        // A line break takes the blanks after it along.
        row("SelectionSplitLine", true, md, text, at(0, 5), QStringLiteral("alpha\nbeta\ngamma (delta)\n  epsilon 41\nZeta"), none,
            cursor(0, 5));
        row("SelectionTranspose", true, md, text,
            select(0, 0, 0, 5) + QStringLiteral("editor.selection.addRange(new (ace.require('ace/range').Range)(0, 6, 0, 10));"),
            QStringLiteral("beta alpha\ngamma (delta)\n  epsilon 41\nZeta"), none, none);
        row("SelectionTransposeLetters", true, md, text, at(0, 2), QStringLiteral("aplha beta\ngamma (delta)\n  epsilon 41\nZeta"),
            none, none);
        // The panels last: they stay open.
        row("ShowReplace", false, md, text, at(0, 0), text, none,
            QStringLiteral("!!editor.searchBox && editor.searchBox.element.style.display != 'none'"
                           " && editor.searchBox.replaceBox.style.display != 'none'"));
        row("ShowSettingsMenu", true, md, text, at(0, 0), text, none, QStringLiteral("!!document.getElementById('ace_settingsmenu')"));
        row("ShowShortcutsMenu", true, md, text, at(0, 0), text, none, QStringLiteral("!!document.getElementById('kbshortcutmenu')"));
    }

    void commands()
    {
        QFETCH(QString, command);
        QFETCH(bool, queued);
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(QString, selected);
        QFETCH(QString, check);
        using Method = void (Editor::*)();
        static const QHash<QString, Method> methods{
            {"CenterSelection", &Editor::CenterSelection}, {"GotoPageDown", &Editor::GotoPageDown},
            {"GotoPageUp", &Editor::GotoPageUp}, {"MatchingExpandTo", &Editor::MatchingExpandTo},
            {"MatchingJumpTo", &Editor::MatchingJumpTo}, {"NavigateEnd", &Editor::NavigateEnd},
            {"NavigateLineEnd", &Editor::NavigateLineEnd}, {"NavigateLineStart", &Editor::NavigateLineStart},
            {"NavigateStart", &Editor::NavigateStart}, {"NavigateWordLeft", &Editor::NavigateWordLeft},
            {"NavigateWordRight", &Editor::NavigateWordRight}, {"SelectDown", &Editor::SelectDown},
            {"SelectLine", &Editor::SelectLine}, {"SelectPageDown", &Editor::SelectPageDown},
            {"SelectPageUp", &Editor::SelectPageUp}, {"SelectToEnd", &Editor::SelectToEnd},
            {"SelectToStart", &Editor::SelectToStart}, {"SelectUp", &Editor::SelectUp},
            {"SelectWord", &Editor::SelectWord}, {"SelectWordLeft", &Editor::SelectWordLeft},
            {"SelectWordRight", &Editor::SelectWordRight}, {"CommentToggle", &Editor::CommentToggle},
            {"CommentBlockToggle", &Editor::CommentBlockToggle}, {"Indent", &Editor::Indent},
            {"Outdent", &Editor::Outdent}, {"SelectionCopyLinesDown", &Editor::SelectionCopyLinesDown},
            {"SelectionCopyLinesUp", &Editor::SelectionCopyLinesUp}, {"SelectionDuplicate", &Editor::SelectionDuplicate},
            {"SelectionLowercase", &Editor::SelectionLowercase}, {"SelectionUppercase", &Editor::SelectionUppercase},
            {"SelectionMoveLines", &Editor::SelectionMoveLines}, {"SelectionMoveLinesUp", &Editor::SelectionMoveLinesUp},
            {"SelectionSplitLine", &Editor::SelectionSplitLine}, {"SelectionTranspose", &Editor::SelectionTranspose},
            {"SelectionTransposeLetters", &Editor::SelectionTransposeLetters}, {"ShowReplace", &Editor::ShowReplace},
            {"ShowSettingsMenu", &Editor::ShowSettingsMenu}, {"ShowShortcutsMenu", &Editor::ShowShortcutsMenu},
        };
        const Method method = methods.value(command);
        QVERIFY(method);

        // Before the page is ready: kept for it, or dropped.
        {
            Editor loading;
            (loading.*method)();
            QCOMPARE(!loading.waitingScripts().isEmpty(), queued);
        }

        if (!m_commandEditor) {
            m_commandEditor = std::make_unique<Editor>();
            QVERIFY(waitReady(*m_commandEditor));
        }
        Editor &editor = *m_commandEditor;
        editor.setMode(mode == QLatin1String("javascript") ? Editor::Modes::Javascript : Editor::Modes::Markdown);
        editor.setText(text);
        QVERIFY(TestEnvironment::waitFor([&]() { return pageText(editor) == text; }));
        js(editor, setup);
        (editor.*method)();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), expected, TestEnvironment::waitLimitMs);
        QCOMPARE(pageText(editor), expected);
        if (!selected.isNull())
            QTRY_COMPARE_WITH_TIMEOUT(editor.SelText(), selected, TestEnvironment::waitLimitMs);
        if (!check.isEmpty())
            QVERIFY2(TestEnvironment::waitFor([&]() { return js(editor, check).toBool(); }),
                     qPrintable(js(editor, QStringLiteral("JSON.stringify([editor.getCursorPosition(), "
                                                          "editor.getSelectionRange(), editor.session.getScrollTop()])"))
                                    .toString()));
    }

    void tabKeyAndEditMenu()
    {
        Editor editor;
        editor.setMode(Editor::Modes::Html);
        editor.setTabSize(3);
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("x"));
        editor.NavigateTo(0, 0);
        editor.activateWindow();
        editor.SetFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return editor.focusProxy() && editor.focusProxy()->hasFocus(); }));

        // In the markup modes Tab indents by the tab size, once.
        QTest::keyClick(editor.focusProxy(), Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("   x"), TestEnvironment::waitLimitMs);
        QTest::qWait(100);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("   x"), TestEnvironment::waitLimitMs);

        // The Edit menu reaches the editor that has the focus.
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditSelectAll")));
        QCOMPARE(editor.SelText(), QStringLiteral("   x"));
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditClear")));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QString(), TestEnvironment::waitLimitMs);
    }

    // Tab in the other modes: Markdown leaves it to the page (Ace indents
    // the selected lines); PHP and HTML insert the tab at the cursor, as soft
    // or hard tab, and take the key even when that inserts nothing.
    void tabKeyByMode_data()
    {
        QTest::addColumn<Editor::Modes>("mode");
        QTest::addColumn<bool>("softTabs");
        QTest::addColumn<int>("tabSize");
        QTest::addColumn<QString>("expected");
        QTest::newRow("markdown: the page indents the selected lines") << Editor::Modes::Markdown << true << 2 << "  a\n  b";
        QTest::newRow("php, hard tabs") << Editor::Modes::Php << false << 4 << "\ta\nb";
        QTest::newRow("html, soft tabs of size 0") << Editor::Modes::Html << true << 0 << "a\nb";
    }

    void tabKeyByMode()
    {
        QFETCH(Editor::Modes, mode);
        QFETCH(bool, softTabs);
        QFETCH(int, tabSize);
        QFETCH(QString, expected);
        Editor editor;
        editor.setMode(mode);
        editor.setUseSoftTabs(softTabs);
        editor.setTabSize(tabSize);
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("a\nb"));
        if (mode == Editor::Modes::Markdown)
            selectInPage(editor, 0, 0, 1, 1);
        else
            editor.NavigateTo(0, 0);
        editor.activateWindow();
        editor.SetFocus();
        QVERIFY(TestEnvironment::waitFor([&]() { return editor.focusProxy() && editor.focusProxy()->hasFocus(); }));
        QTest::keyClick(editor.focusProxy(), Qt::Key_Tab);
        // The key reaches the page in its own time; a second indent would
        // follow the first at once.
        QVERIFY(TestEnvironment::waitFor([&]() { return pageText(editor) == expected; }));
        QTest::qWait(200);
        QCOMPARE(pageText(editor), expected);
    }

    // Enter with the word-completion pop-up open: in Markdown it makes the new
    // line and leaves the word as typed, Tab takes the completion; in other
    // modes Enter takes it.
    void completionKeys_data()
    {
        QTest::addColumn<Editor::Modes>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("markdown, Enter: a new line") << Editor::Modes::Markdown << int(Qt::Key_Return)
                                                     << "Installation\nPlease insta\nnext";
        QTest::newRow("markdown, Enter on the keypad") << Editor::Modes::Markdown << int(Qt::Key_Enter)
                                                       << "Installation\nPlease insta\nnext";
        QTest::newRow("markdown, Tab: the completion") << Editor::Modes::Markdown << int(Qt::Key_Tab)
                                                       << "Installation\nPlease Installationnext";
        QTest::newRow("plain text, Enter: the completion") << Editor::Modes::PlainText << int(Qt::Key_Return)
                                                           << "Installation\nPlease Installationnext";
    }

    void completionKeys()
    {
        QFETCH(Editor::Modes, mode);
        QFETCH(int, key);
        QFETCH(QString, expected);
        Editor editor;
        editor.setMode(mode);
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("Installation\n"));
        editor.NavigateEnd();
        editor.activateWindow();
        editor.SetFocus();
        QVERIFY(TestEnvironment::waitFor([&]() {
            return editor.focusProxy() && editor.focusProxy()->hasFocus() && js(editor, QStringLiteral("editor.isFocused()")).toBool();
        }));
        QTest::keyClicks(editor.focusProxy(), QStringLiteral("Please insta"));
        // The pop-up shows, offering the word of the text for all that was typed.
        QVERIFY(TestEnvironment::waitFor([&]() {
            return js(editor, QStringLiteral("!!(editor.completer && editor.completer.activated && editor.completer.popup.isOpen"
                                             " && editor.completer.completions.filterText === 'insta'"
                                             " && editor.completer.popup.getData(editor.completer.popup.getRow()).value"
                                             " === 'Installation')")).toBool();
        }));
        QTest::keyClick(editor.focusProxy(), Qt::Key(key));
        QTest::keyClicks(editor.focusProxy(), QStringLiteral("next"));
        QVERIFY2(TestEnvironment::waitFor([&]() { return pageText(editor) == expected; }), qPrintable(pageText(editor)));
    }

    void clipboard()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        QSignalSpy selection(&editor, &Editor::SelChange);
        editor.setText(QStringLiteral("a\nb'c\\d"));
        selectInPage(editor, 1, 0, 1, 3);
        QVERIFY(TestEnvironment::waitFor([&]() {
            editor.Copy(); // answers from the selection the page last reported
            return QGuiApplication::clipboard()->text() == QLatin1String("b'c");
        }));
        editor.Cut();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("b'c"), TestEnvironment::waitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("a\n\\d"), TestEnvironment::waitLimitMs);

        QGuiApplication::clipboard()->setText(QStringLiteral("x'y\\z\nw"));
        editor.Paste();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("a\nx'y\\z\nw\\d"), TestEnvironment::waitLimitMs);
        editor.SelectAll();
        QCOMPARE(editor.SelLength(), editor.Text().size());
        editor.Delete();
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QString(), TestEnvironment::waitLimitMs);

        // Copy takes the selection as the page holds it, also before the page
        // has reported it (which waits for the selection to rest).
        editor.setText(QStringLiteral("one two"));
        editor.executeJavaScript(QStringLiteral("editor.selection.setSelectionRange({start: {row: 0, column: 4}, end: {row: 0, column: 7}});"));
        editor.Copy();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("two"), TestEnvironment::waitLimitMs);

        // Pasted at once, a cut or a copy pastes its own text, not what the
        // clipboard held before the page handed that text over.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        editor.Cut();
        editor.Paste();
        editor.Paste();
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("one twotwo"), TestEnvironment::waitLimitMs);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        selectInPage(editor, 0, 0, 0, 3);
        editor.Copy();
        editor.executeJavaScript(QStringLiteral("editor.navigateFileEnd();"));
        editor.Paste();
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("one twotwoone"), TestEnvironment::waitLimitMs);
    }

    // Cut waits for no answer of the page: a page held up for longer than a
    // read of it may take (a long selection takes seconds to hand over) still
    // has its selection cut onto the clipboard, and nothing is lost.
    void cutWhileThePageIsHeldUp()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("keep cut keep"));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("keep cut keep"), TestEnvironment::waitLimitMs);
        selectInPage(editor, 0, 5, 0, 8);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        editor.executeJavaScript(QStringLiteral("{ const until = Date.now() + 5500; while (Date.now() < until) {} }"));
        editor.Cut();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("cut"), TestEnvironment::waitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("keep  keep"), TestEnvironment::waitLimitMs);
    }

    void pageEventsBecomeSignals()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        QSignalSpy dropped(&editor, &Editor::FileDropped);
        QSignalSpy folded(&editor, &Editor::FoldAdded);
        QSignalSpy lost(&editor, &Editor::FocusLost);
        editor.executeJavaScript(QStringLiteral(
            "triggerServerEvent('dragenter', []);"
            "triggerServerEvent('fileDrop', ['notes.md', 'it\\'s the text\\r\\n']);"
            "triggerServerEvent('fileDrop', ['one element']);"
            "triggerServerEvent('changeFold', ['add', 'not json']);"
            "triggerServerEvent('changeFold', ['ADD', JSON.stringify({start: {row: 3, column: 0}, end: {row: 7, column: 1}})]);"
            "triggerServerEvent('focus', []); triggerServerEvent('blur', []); triggerServerEvent('blur', [1]);"));
        QVERIFY(folded.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.first(), (QVariantList{QStringLiteral("notes.md"), QStringLiteral("it's the text\r\n")}));
        QCOMPARE(folded.size(), 1);
        QCOMPARE(folded.first(), (QVariantList{3, 7}));
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, TestEnvironment::waitLimitMs);
        QCOMPARE(js(editor, QStringLiteral("$('#dropzone').css('display')")).toString(), QStringLiteral("none"));
    }

    // Every edit the page makes reaches the host as it happens, and the edits
    // reported, applied in order to the text the host set, give the page's
    // own text: in lines of any ending, with characters outside the BMP, in
    // one large paste, a text replaced whole in the page, and more edits in
    // one turn than go one by one.
    void editsKeepTheTextInStep_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("script");

        QTest::newRow("inserts") << "middle\nline" << "editor.navigateFileEnd(); editor.insert(' tail');"
                                                      "editor.navigateFileStart(); editor.insert('head\\n');";
        QTest::newRow("removals across lines")
            << "one\ntwo\nthree\nfour"
            << "editor.session.remove({start: {row: 0, column: 2}, end: {row: 2, column: 1}});"
               "editor.navigateFileEnd(); editor.remove('left'); editor.remove('left');";
        QTest::newRow("CR LF document") << "a\r\nb\r\nc"
                                       << "editor.session.insert({row: 1, column: 1}, 'x\\ny\\r\\nz');"
                                          "editor.session.remove({start: {row: 0, column: 1}, end: {row: 1, column: 0}});";
        QTest::newRow("surrogate pairs") << QString::fromUtf8("😀 smile\n🎉 party")
                                         << QString::fromUtf8("editor.session.insert({row: 1, column: 2}, '🙂');"
                                                              "editor.session.remove({start: {row: 0, column: 0}, end: "
                                                              "{row: 0, column: 2}});");
        QTest::newRow("half a pair removed, half inserted")
            << QString::fromUtf8("😀 x")
            << "editor.session.remove({start: {row: 0, column: 1}, end: {row: 0, column: 2}});"
               "editor.navigateFileEnd(); editor.insert('\\uD83D');";
        QTest::newRow("a 2 MB paste") << "before\nafter"
                                      << "editor.gotoLine(2, 0); editor.onPaste('pasted line\\n'.repeat(180000));";
        QTest::newRow("text replaced in the page") << "old\ntext" << "editor.setValue('new\\r\\nlines\\r\\n', -1);"
                                                                    "editor.insert('first ');";
        QTest::newRow("many edits in one turn") << "x"
                                                << "for (var i = 0; i < 100; i++) { editor.navigateFileEnd(); "
                                                   "editor.insert(String(i % 10)); }";
    }

    void editsKeepTheTextInStep()
    {
        QFETCH(QString, start);
        QFETCH(QString, script);
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(start);
        QString kept = editor.Text();
        connect(editor.buffer(), &TextBuffer::edited, &editor, [&kept](const QList<EditorText::Edit> &edits) {
            QVERIFY(EditorText::apply(kept, edits));
        });
        typeInPage(editor, script);
        // The page's own check of its text: reading it back would turn half
        // a pair into a replacement character.
        QVERIFY(TestEnvironment::waitFor([&]() {
            const QString text = editor.Text();
            return text != start && kept == text
                   && js(editor, QStringLiteral("JSON.stringify(window.marvolinTextCheck())")).toString()
                          == QStringLiteral("[%1,%2]").arg(text.size()).arg(EditorText::digest(text, 0, text.size()));
        }));
    }

    // The editor shows the buffer it is given and edits the text there,
    // holding none of its own (the buffer it made for itself goes). What the
    // buffer's owner changes reaches the page, keeping the selection's
    // offsets, and raises no Change. When the buffer goes, the editor shows
    // an empty one of its own.
    void showsTheBufferItIsGiven()
    {
        Editor editor;
        const QPointer<TextBuffer> own = editor.buffer();
        auto given = std::make_unique<TextBuffer>();
        given->setText(QStringLiteral("given\ntext"));
        editor.setBuffer(given.get());
        QVERIFY(!own);
        QVERIFY(waitReady(editor));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("given\ntext"), TestEnvironment::waitLimitMs);
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert('!');"));
        QTRY_COMPARE_WITH_TIMEOUT(given->text(), QStringLiteral("given\ntext!"), TestEnvironment::waitLimitMs);
        QCOMPARE(editor.Text().constData(), given->text().constData());

        QSignalSpy changed(&editor, &Editor::Change);
        QVERIFY(changed.wait(TestEnvironment::waitLimitMs));
        editor.setSelStart(6);
        editor.setSelLength(4);
        QTRY_COMPARE_WITH_TIMEOUT(editor.SelText(), QStringLiteral("text"), TestEnvironment::waitLimitMs);
        given->setText(QStringLiteral("other\ntext!"));
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QStringLiteral("other\ntext!"), TestEnvironment::waitLimitMs);
        QCOMPARE(editor.SelText(), QStringLiteral("text"));
        QVERIFY(!changed.wait(1500));

        given.reset();
        QVERIFY(editor.buffer());
        QCOMPARE(editor.Text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(pageText(editor), QString(), TestEnvironment::waitLimitMs);
    }

    // A report that does not agree with the text kept (a lost edit, say) is
    // logged, and the page sends its whole text, which the host then holds.
    void aMismatchBringsTheWholeText()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("kept text"));
        QVERIFY(TestEnvironment::waitFor([&]() { return pageText(editor) == QLatin1String("kept text"); }));
        QSignalSpy edited(editor.buffer(), &TextBuffer::edited);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("disagree")));
        // The page's text gains a word the host never hears of...
        editor.executeJavaScript(QStringLiteral("window.settingValue = true; editor.navigateFileEnd(); editor.insert(' lost');"
                                                "window.settingValue = false;"));
        // ...so its next edit does not agree with what the host kept.
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert('!');"));
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("kept text lost!"), TestEnvironment::waitLimitMs);
        const auto whole = edited.last().first().value<QList<EditorText::Edit>>();
        QCOMPARE(whole, (QList<EditorText::Edit>{{0, 9, QStringLiteral("kept text lost!")}}));
    }

    // What the page reported about a text the host then replaced arrives
    // after the host's text was set: it raises nothing. What the page reports
    // once it holds the host's text counts again.
    void reportsAboutAReplacedTextAreDropped()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        QSignalSpy changed(&editor, &Editor::Change);
        editor.executeJavaScript(QStringLiteral("triggerServerEvent('edits', [1, [[0, 0, 'typed before']], 12, 0, 12, 0]);"
                                                "triggerServerEvent('change', [1]);"));
        editor.setText(QStringLiteral("set by the host"));
        // The reports arrive after this: the buffer hears of the typing alone.
        QSignalSpy edited(editor.buffer(), &TextBuffer::edited);
        typeInPage(editor, QStringLiteral("editor.navigateFileEnd(); editor.insert(', typed after');"));
        QVERIFY(changed.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(edited.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(editor.Text(), QStringLiteral("set by the host, typed after"), TestEnvironment::waitLimitMs);
    }

    void annotations()
    {
        Editor editor;
        QVERIFY(waitReady(editor));
        editor.setText(QStringLiteral("a\nb\nc\nd\ne\nf\n"));
        editor.AddAnnotation(5, QStringLiteral("first 'five'\nsecond line"), Editor::AnnotationTypes::Warning);
        editor.AddAnnotation(1, QStringLiteral("one"), Editor::AnnotationTypes::Error);
        editor.AddAnnotation(5, QStringLiteral("second five"), Editor::AnnotationTypes::Info);
        editor.RemoveAnnotation(5);
        const QJsonArray shown = QJsonDocument::fromJson(
            js(editor, QStringLiteral("JSON.stringify(editor.getSession().getAnnotations())")).toString().toUtf8()).array();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).toObject().value(QLatin1String("text")).toString(), QStringLiteral("one"));
        QCOMPARE(shown.at(1).toObject().value(QLatin1String("text")).toString(), QStringLiteral("second five"));
        QCOMPARE(shown.at(1).toObject().value(QLatin1String("type")).toString(), QStringLiteral("info"));
        editor.ClearAnnotations();
        QCOMPARE(js(editor, QStringLiteral("editor.getSession().getAnnotations().length")).toInt(), 0);
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiSyntaxEditor)
#include "tst_korvantisyntaxeditor.moc"
