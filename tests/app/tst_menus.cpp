/*
 * Exercises the shared main menu bar in four ways: its fixed tree of entries, the rule that
 * enables or disables each entry, the route a chosen entry takes to a handler, and the Recent
 * submenu. One App serves the whole run, and its window factory hands out fake windows that record
 * what is asked of them. Enabled states are brought up to date by Event_MenuBarSelected(), so
 * tests change something, call it, then look at the entries. Because the App and the menu bar
 * outlive each test, tests must undo what they register or attach, and cleanup() closes the
 * windows and empties the recent files.
 */
#include "app/app.h"
#include "app/mainmenubar.h"
#include "app/menuenabling.h"
#include "app/openrecentmenuitem.h"
#include "app/recentfiles.h"
#include "platform/menuhandlers.h"

#include "fakewindows.h"
#include "testenvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

// Lets QVariant carry the optional document, which the data table's addColumn() and QFETCH need.
Q_DECLARE_METATYPE(std::optional<MenuEnabling::Document>)

namespace {

// "Name|Caption|Shortcut" per entry, "!" before invisible ones. A separator
// shows as "-" followed by its text, which must be empty: styles draw a
// separator's text.
QStringList describe(const QMenu *menu)
{
    // One line per action, in menu order, so a comparison catches a moved entry as well as a
    // missing one. A hidden separator without text gives "!UntitledSeparator4|-|", with nothing
    // after the last bar because it has no shortcut.
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        const QString caption = action->isSeparator() ? QStringLiteral("-") + action->text() : action->text();
        lines << (action->isVisible() ? QString() : QStringLiteral("!")) + action->objectName() + QLatin1Char('|') + caption
                     + QLatin1Char('|') + action->shortcut().toString();
    }
    return lines;
}

// Names whose value is true, sorted and joined by single spaces. The sort matters: QHash has no
// fixed order, and the result is compared as one string.
QString enabledEntries(const QHash<QString, bool> &states)
{
    QStringList names;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it.value())
            names << it.key();
    }
    names.sort();
    return names.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with cleanup() after each test
// and each data row.
class TestMenus : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests, so handlers and auxiliary windows set on it stay until a test sets them
    // again.
    App m_app;
    // Windows the factory made, oldest first, so first() is the one a test caused to be made. The
    // pointers are good only until cleanup() closes the windows.
    QList<FakeMainWindow *> m_made;

    // Makes an empty file in the test home's "docs" folder, emptying one that is already there,
    // and returns its item. The file really exists on disk.
    BookmarkedFolderItem makeFile(const QString &name)
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::WriteOnly);
        return BookmarkedFolderItem::fromNativePath(file.fileName());
    }

    void useFakeMainWindows()
    {
        // The factory's flag plays no part here. Noting every window in m_made is what lets tests
        // count them and lets cleanup() close them.
        m_app.setMainWindowFactory([this](bool) {
            auto *window = new FakeMainWindow(&m_app);
            m_made << window;
            return window;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        useFakeMainWindows();
        m_app._ApplicationAddMenuHandlers();
    }

    // Runs after every test and data row, so the next one starts without factory windows and with
    // no recent files.
    void cleanup()
    {
        for (FakeMainWindow *window : std::as_const(m_made))
            window->close();
        // The list is emptied before pending deletions are carried out, so it never holds a
        // pointer to a deleted window. Those deletions are asked for explicitly because no event
        // loop is running here to deliver them.
        m_made.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.recents()->Clear();
    }

    // Spells out each menu in full, so adding, renaming or moving an entry, or changing a
    // shortcut, means changing the list here too.
    void tree()
    {
        MainMenuBar *bar = MainMenuBar::instance();
        QCOMPARE(MainMenuBar::instance(), bar);
        QStringList top;
        for (const QMenu *menu : bar->topLevelMenus())
            top << menu->objectName() + QLatin1Char('|') + menu->title();
        QCOMPARE(top, (QStringList{"FileMenu|&File", "EditMenu|&Edit", "WindowMenu|Window", "HelpMenu|&Help"}));

        QCOMPARE(describe(bar->menu(QStringLiteral("FileMenu"))),
                 (QStringList{"FileNew|&New|Ctrl+N", "UntitledSeparator2|-|", "FileOpen|&Open|Ctrl+O", "FileRecent|Recent|",
                              "UntitledSeparator0|-|", "FileSave|&Save|Ctrl+S", "FileSaveAs|Save &As...|Ctrl+Shift+S",
                              "UntitledSeparator1|-|", "FilePrint|Print|", "FileExport|Export|", "UntitledSeparator7|-|",
                              "FileGitMenuItem|Git|", "UntitledSeparator|-|", "FileQuit|&Quit|Ctrl+Q"}));
        // Just the two fixed entries: no file has been opened yet, so nothing follows the
        // separator.
        QCOMPARE(describe(bar->menu(QStringLiteral("FileRecent"))), (QStringList{"RecentClear|Clear|", "UntitledSeparator3|-|"}));
        QCOMPARE(describe(bar->menu(QStringLiteral("FilePrint"))),
                 (QStringList{"PrintVisual|Visual|", "PrintSource|Source|", "PrintDiff|Diff|"}));
        QCOMPARE(describe(bar->menu(QStringLiteral("FileExport"))),
                 (QStringList{"ExportVisualPDF|Visual PDF|", "ExportSourcePDF|Source PDF|", "ExportDiffPDF|Diff PDF|",
                              "UntitledSeparator6|-|", "ExportVisualHTML|Visual HTML|"}));
        QCOMPARE(describe(bar->menu(QStringLiteral("FileGitMenuItem"))),
                 (QStringList{"GitRefresh|Refresh|", "UntitledSeparator8|-|", "GitAdd|Add|", "GitCommit|Commit|",
                              "GitFetch|Fetch|", "GitPush|Push|"}));
        QCOMPARE(describe(bar->menu(QStringLiteral("EditMenu"))),
                 (QStringList{"EditUndo|&Undo|Ctrl+Z", "EditSeparator1|-|", "EditCut|Cu&t|Ctrl+X", "EditCopy|&Copy|Ctrl+C",
                              "EditPaste|&Paste|Ctrl+V", "EditClear|&Delete|", "EditSeparator2|-|",
                              "EditSelectAll|Select &All|Ctrl+A", "UntitledSeparator5|-|", "EditSettings|Settings...|"}));
        // The Window menu is part of the bar but has no entries of its own.
        QVERIFY(bar->menu(QStringLiteral("WindowMenu"))->actions().isEmpty());
        QCOMPARE(describe(bar->menu(QStringLiteral("HelpMenu"))),
                 (QStringList{"HelpAbout|About|", "!UntitledSeparator4|-|", "HelpCheckforUpdates|Check for Updates|"}));

        // On macOS Qt uses these roles to move entries into the application menu, whatever their
        // captions say.
        QCOMPARE(bar->entry(QStringLiteral("FileQuit"))->menuRole(), QAction::QuitRole);
        QCOMPARE(bar->entry(QStringLiteral("EditSettings"))->menuRole(), QAction::PreferencesRole);
        QCOMPARE(bar->entry(QStringLiteral("HelpAbout"))->menuRole(), QAction::AboutRole);
        // The MenuItems shortcuts must give the same action object as a lookup by name, since
        // other tests use the two interchangeably.
        QCOMPARE(MenuItems::RecentClear(), bar->entry(QStringLiteral("RecentClear")));
        QCOMPARE(MenuItems::PrintDiff(), bar->entry(QStringLiteral("PrintDiff")));
        // entry() gives a null pointer for a name that is not in the menus.
        for (const char *absent : {"EditRedo", "EditFind", "EditReplace", "EditGotoLine", "EditDelete"})
            QVERIFY(!bar->entry(QLatin1String(absent)));

        // Two windows show the very same entries.
        FakeMainWindow one(&m_app);
        // The lists hold pointers, so equality means shared actions, not lookalikes: enabling an
        // entry once changes it in both windows.
        FakeMainWindow two(&m_app);
        QCOMPARE(one.menuBar()->actions(), two.menuBar()->actions());
    }

    // Each row gives a document or none, whether there are recent files, and the names expected to
    // be enabled and disabled. Both lists must be in alphabetical order, since they are compared
    // with sorted text.
    void enabling_data()
    {
        using S = FileGit::Statuses;
        using D = MenuEnabling::Document;
        QTest::addColumn<std::optional<MenuEnabling::Document>>("document");
        QTest::addColumn<bool>("recents");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("disabled");
        // The export names sort before every "File" name and the print names between "Git" and
        // "Recent", so both groups can be glued in without breaking the order. The space at the
        // end of the first and at the start of the second keeps the names apart.
        const QString printing = QStringLiteral("ExportDiffPDF ExportSourcePDF ExportVisualHTML ExportVisualPDF ");
        const QString printing2 = QStringLiteral(" PrintDiff PrintSource PrintVisual");
        // FileSave, FileSaveAs and GitRefresh are in neither list: without a document, states()
        // has no value for them.
        QTest::newRow("no document") << std::optional<D>() << false << "FileNew FileOpen"
                                     << printing + "FileRecent GitAdd GitCommit GitFetch GitPush" + printing2 + " RecentClear";
        QTest::newRow("recent files") << std::optional<D>() << true << "FileNew FileOpen FileRecent RecentClear"
                                      << printing + "GitAdd GitCommit GitFetch GitPush" + printing2;
        // The first flag marks unsaved changes, the last two values are the Git status and the
        // number of unpushed commits. FileSave is enabled here although nothing has changed; the
        // second flag is false in this row alone.
        QTest::newRow("untitled") << std::optional<D>(D{false, false, true, S::Error, 0}) << false
                                  << printing + "FileNew FileOpen FileSave FileSaveAs GitRefresh" + printing2
                                  << "FileRecent GitAdd GitCommit GitFetch GitPush RecentClear";
        // The third flag is false in this row alone, and saving under any name is disabled.
        // GitPush stays disabled despite a count of 3, and GitRefresh is left alone.
        QTest::newRow("home document") << std::optional<D>(D{false, true, false, S::Unknown, 3}) << false
                                       << printing + "FileNew FileOpen" + printing2
                                       << "FileRecent FileSave FileSaveAs GitAdd GitCommit GitFetch GitPush RecentClear";
        // With both staged and unstaged changes, GitAdd is offered but GitCommit is not, unlike
        // the plain modified row below.
        QTest::newRow("changed, staged and modified") << std::optional<D>(D{true, true, true, S::StagedModified, 0}) << false
                                                      << printing + "FileNew FileOpen FileSave FileSaveAs GitAdd GitRefresh" + printing2
                                                      << "FileRecent GitCommit GitFetch GitPush RecentClear";
        QTest::newRow("modified") << std::optional<D>(D{false, true, true, S::Modified, 0}) << false
                                  << printing + "FileNew FileOpen FileSaveAs GitAdd GitCommit GitFetch GitRefresh" + printing2
                                  << "FileRecent FileSave GitPush RecentClear";
        // The count decides GitPush for an unmodified file: 2 enables it here, 0 disables it in
        // the next row.
        QTest::newRow("clean with two unpushed") << std::optional<D>(D{false, true, true, S::Unmodified, 2}) << false
                                                 << printing + "FileNew FileOpen FileSaveAs GitPush GitRefresh" + printing2
                                                 << "FileRecent FileSave GitAdd GitCommit GitFetch RecentClear";
        QTest::newRow("clean") << std::optional<D>(D{false, true, true, S::Unmodified, 0}) << false
                               << printing + "FileNew FileOpen FileSaveAs GitRefresh" + printing2
                               << "FileRecent FileSave GitAdd GitCommit GitFetch GitPush RecentClear";
        // GitPush is enabled although the count is 0, so for this status the count alone does not
        // decide it.
        QTest::newRow("newly staged") << std::optional<D>(D{false, true, true, S::NewlyStaged, 0}) << false
                                      << printing + "FileNew FileOpen FileSaveAs GitCommit GitFetch GitPush GitRefresh" + printing2
                                      << "FileRecent FileSave GitAdd RecentClear";
        // A renamed file is offered neither GitAdd nor GitCommit; GitPush is enabled with a count
        // of 1.
        QTest::newRow("renamed with one unpushed") << std::optional<D>(D{false, true, true, S::Renamed, 1}) << false
                                                   << printing + "FileNew FileOpen FileSaveAs GitPush GitRefresh" + printing2
                                                   << "FileRecent FileSave GitAdd GitCommit GitFetch RecentClear";
        QTest::newRow("untracked") << std::optional<D>(D{false, true, true, S::Untracked, 0}) << false
                                   << printing + "FileNew FileOpen FileSaveAs GitAdd GitRefresh" + printing2
                                   << "FileRecent FileSave GitCommit GitFetch GitPush RecentClear";
    }

    // Entries the enabling leaves alone are in neither list.
    void enabling()
    {
        QFETCH(std::optional<MenuEnabling::Document>, document);
        QFETCH(bool, recents);
        QFETCH(QString, enabled);
        QFETCH(QString, disabled);
        // Worked out from the two arguments alone, so no window or menu bar has to be set up.
        const QHash<QString, bool> states = MenuEnabling::states(document, recents);
        QCOMPARE(enabledEntries(states), enabled);
        // Flipping every value lets the same helper list the disabled names. Checking both lists
        // also catches an entry that got a value it should not have, or lost one.
        QHash<QString, bool> inverted;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            inverted.insert(it.key(), !it.value());
        QCOMPARE(enabledEntries(inverted), disabled);
    }

    // A chosen entry goes to the focused control and its parents first, then
    // to the application; a control's handlers go with it.
    void handlersFollowTheFocus()
    {
        FakeMainWindow window(&m_app);
        auto *editor = new QLineEdit(&window);
        window.setCentralWidget(editor);
        window.show();
        QApplication::setActiveWindow(&window);
        editor->setFocus();
        // Activation and focus can arrive later than the calls that ask for them, and dispatch
        // starts from the focused control.
        QVERIFY(TestEnvironment::waitFor([editor]() { return editor->hasFocus(); }));

        QStringList calls;
        // Returning false passes the entry on, returning true ends the search. So the editor is
        // asked, then the window, and the application's handler is not reached.
        MenuHandlers::AddMenuHandler(editor, QStringLiteral("EditCopy"), [&calls]() { calls << "editor"; return false; });
        MenuHandlers::AddMenuHandler(&window, QStringLiteral("EditCopy"), [&calls]() { calls << "window"; return true; });
        MenuHandlers::AddMenuHandler(nullptr, QStringLiteral("EditCopy"), [&calls]() { calls << "app"; return true; });
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditCopy")));
        QCOMPARE(calls, (QStringList{"editor", "window"}));

        // Entries keep their old states until this call. EditCopy has handlers along the focus
        // chain by now; this test adds none for EditUndo.
        m_app.Event_MenuBarSelected();
        QVERIFY(MainMenuBar::instance()->entry(QStringLiteral("EditCopy"))->isEnabled());
        QVERIFY(!MainMenuBar::instance()->entry(QStringLiteral("EditUndo"))->isEnabled());
        QVERIFY(MainMenuBar::instance()->entry(QStringLiteral("HelpAbout"))->isEnabled());
        // Settings and Check for Updates have nothing to open while no
        // windows are registered.
        const auto enabled = [](const char *name) { return MainMenuBar::instance()->entry(QLatin1String(name))->isEnabled(); };
        // Empty callbacks mean there is nothing to open. The states must be worked out again after
        // each change of callbacks.
        m_app.setAuxiliaryWindows({});
        m_app.Event_MenuBarSelected();
        QVERIFY(!enabled("EditSettings"));
        QVERIFY(!enabled("HelpCheckforUpdates"));
        QVERIFY(!m_app._EditSettings_Action());
        AuxiliaryWindows windows;
        // The callbacks do nothing: their being set is enough to enable the two entries.
        windows.showSettings = [](QWidget *) {};
        windows.checkForUpdates = [](const QString &, const QString &, bool, const std::function<QImage()> &) {};
        m_app.setAuxiliaryWindows(windows);
        m_app.Event_MenuBarSelected();
        QVERIFY(enabled("EditSettings"));
        QVERIFY(enabled("HelpCheckforUpdates"));
        // The App is shared, so the callbacks are taken out again for the tests that follow.
        m_app.setAuxiliaryWindows({});

        calls.clear();
        // With the editor gone, focus moves to the window, whose handler is still registered and
        // still returns true, so it alone is called.
        delete editor;
        window.setFocus();
        MenuHandlers::AddMenuHandler(nullptr, QStringLiteral("EditCopy"), [&calls]() { calls << "app"; return false; });
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditCopy")));
        QCOMPARE(calls, QStringList{"window"});
    }

    // The Recent submenu lists the recent files after "Clear" and the
    // separator, anew each time; choosing one opens it in the front window.
    void recentSubmenu()
    {
        App *app = &m_app;
        QMenu *recent = MainMenuBar::instance()->menu(QStringLiteral("FileRecent"));
        app->Event_MenuBarSelected(); // no window yet: one is made
        // Holds only because cleanup() forgets the windows of earlier tests.
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(recent->actions().size(), 2);
        QVERIFY(!MenuItems::FileRecent()->isEnabled());
        QVERIFY(!MenuItems::RecentClear()->isEnabled());

        const BookmarkedFolderItem first = makeFile(QStringLiteral("a & b.md"));
        const BookmarkedFolderItem second = makeFile(QStringLiteral("second.md"));
        app->recents()->UpdateRecents(first);
        app->recents()->UpdateRecents(second);
        // Called twice on purpose: with two fixed entries and two files the menu must have 4
        // actions, where appending without removing the old ones would give 6.
        app->Event_MenuBarSelected();
        app->Event_MenuBarSelected();
        QCOMPARE(recent->actions().size(), 4);
        QCOMPARE(recent->actions().at(2)->text(), second.nativePath());
        // A single "&" in an action's text marks a mnemonic, so it is doubled to be shown: "a &
        // b.md" appears as "a && b.md". The newest file comes first, which puts this one at index
        // 3.
        QCOMPARE(recent->actions().at(3)->text(), QString(first.nativePath()).replace("&", "&&"));
        QVERIFY(MenuItems::FileRecent()->isEnabled());
        QVERIFY(MenuItems::RecentClear()->isEnabled());

        // The window must get the real path with its single "&", not the caption.
        recent->actions().at(3)->trigger();
        QCOMPARE(m_made.first()->opened.last(), qMakePair(first.nativePath(), true));

        MenuItems::RecentClear()->trigger();
        // Clearing empties the list; the submenu is looked at after it has been built anew.
        app->Event_MenuBarSelected();
        QCOMPARE(recent->actions().size(), 2);
        QVERIFY(!MenuItems::RecentClear()->isEnabled());
    }

    // A shortcut sees the states the front document allows at that moment,
    // not those of the last time a menu opened.
    void shortcutsRunTheEnablingFirst()
    {
        App *app = &m_app;
        // Lives on the stack, so the window's pointer to it must be reset before the test ends and
        // cleanup() closes the window.
        FakeDocument document(makeFile(QStringLiteral("short.md")).nativePath());
        // Called for its side effect: with no window open it makes one, which m_made.first()
        // relies on.
        app->getFrontmostWindow();
        FakeMainWindow *window = m_made.first();
        window->document = &document;
        QApplication::setActiveWindow(window);
        QVERIFY(TestEnvironment::waitFor([window]() { return QApplication::activeWindow() == window; }));
        app->Event_MenuBarSelected();
        QVERIFY(!MenuItems::FileSave()->isEnabled());

        // Changed behind the menu bar's back, so FileSave is still disabled when the key arrives.
        // Save is called only if the shortcut works out the states again first.
        document.changed = true;
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(document.calls, QStringList{"Save"});
        window->document = nullptr;
    }

    // Keys typed just before Save's shortcut reach the document first, so
    // that Save finds it changed; no other shortcut waits for the editor's
    // page (Copy answers at once).
    void onlySaveSettlesTheKeysOnTheirWay()
    {
        App *app = &m_app;
        FakeDocument document(makeFile(QStringLiteral("keys.md")).nativePath());
        // Plays the part of late keys: the document counts as changed only once it has been
        // settled. Without that step FileSave would be disabled and Ctrl+S would do nothing.
        document.settling = [&document]() { document.changed = true; };
        app->getFrontmostWindow();
        FakeMainWindow *window = m_made.first();
        window->document = &document;
        QApplication::setActiveWindow(window);
        QVERIFY(TestEnvironment::waitFor([window]() { return QApplication::activeWindow() == window; }));
        int copies = 0;
        // The count is returned as a bool, so any value from 1 up says the entry was handled.
        MenuHandlers::AddMenuHandler(nullptr, QStringLiteral("EditCopy"), [&copies]() { return ++copies; });
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
        MenuHandlers::AddMenuHandler(nullptr, QStringLiteral("EditCopy"), []() { return false; });
        QCOMPARE(copies, 1);
        QCOMPARE(document.settles, 0);
        QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
        // Settled exactly once, and before the states were worked out, or the call to Save checked
        // next would be missing.
        QCOMPARE(document.settles, 1);
        QCOMPARE(document.calls, QStringList{"Save"});
        window->document = nullptr;
    }
};

// The class is declared in a .cpp file, so its moc output has to be included at the end.
MARVOLIN_TEST_MAIN(TestMenus)
#include "tst_menus.moc"
