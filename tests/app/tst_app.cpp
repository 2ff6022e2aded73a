#include "app/app.h"
#include "app/apptrayitem.h"
#include "app/homedocument.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "platform/dialogs.h"
#include "platform/sentryclient.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"

#include "fakewindows.h"
#include "git/windowcommitmessage.h"
#include "gitfixture.h"
#include "testenvironment.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QtTest>

class TestApp : public QObject
{
    Q_OBJECT

private:
    App m_app;
    QList<QPointer<FakeMainWindow>> m_made;
    QList<Dialogs::Message> m_messages;
    // For each message: whether a main window stood when it was shown.
    QList<bool> m_messageOverWindow;
    QStringList m_updateChecks; // "silent" or "shown"
    bool m_updaterThrows = false;
    QStringList m_windowCalls;
    AuxiliaryWindows m_windows;

    FakeMainWindow *made(int index) const { return m_made.value(index); }

    void closeAll()
    {
        for (const QPointer<FakeMainWindow> &window : std::as_const(m_made)) {
            if (window)
                window->close();
        }
        m_made.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString makeFile(const QString &name)
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("# x\n");
        return file.fileName();
    }

    const QByteArray m_damagedSettings = "{\"showDiffs\": \"TRUE\", \"recents\": [\"/a.md\"], \"pinnedFiles\": \"[\\\"/b";

    static QString settingsPath()
    {
        return QDir(SpecialFolders::applicationData()).filePath(QStringLiteral("com.korvantivuduravuzozezo.marvolin/settings.json"));
    }

    QString lastUpdateCheck()
    {
        return m_app.settings()->Lookup(QStringLiteral("lastUpdateCheck"), QStringLiteral("absent"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        App *app = &m_app;
        app->setMainWindowFactory([this](bool) {
            auto *window = new FakeMainWindow(&m_app);
            m_made << window;
            return window;
        });
        AuxiliaryWindows windows;
        windows.checkForUpdates = [this](const QString &bundle, const QString &feed, bool silent,
                                           const std::function<QImage()> &icon) {
            QCOMPARE(bundle, QStringLiteral("com.korvantivuduravuzozezo.marvolin"));
            QVERIFY(feed.endsWith(QStringLiteral("/updater/versions.json")));
            QVERIFY(icon && !icon().isNull());
            m_updateChecks << (silent ? QStringLiteral("silent") : QStringLiteral("shown"));
            if (m_updaterThrows)
                throw std::runtime_error("updater failed");
        };
        windows.showSettings = [this](QWidget *parent) { m_windowCalls << (parent ? "settings over window" : "settings alone"); };
        windows.showAbout = [this]() { m_windowCalls << "about"; };
        app->setAuxiliaryWindows(windows);
        m_windows = windows;
        app->_ApplicationAddMenuHandlers();
        Dialogs::setResponder({[this](const Dialogs::Message &message) {
                                   m_messages << message;
                                   MainWindowInterface *front = m_app.frontmostWindow();
                                   m_messageOverWindow << (front && front->windowWidget()->isVisible());
                                   return Dialogs::Button::Action;
                               },
                               {}, {}, {}, {}});
        // Settings cut short, with a member of the wrong kind: what can be
        // read stays ("showDiffs"), the user hears of it at start-up.
        TestEnvironment::writeFile(settingsPath(), m_damagedSettings);
        QCOMPARE(app->settings()->Lookup(QStringLiteral("showDiffs"), QString()), QStringLiteral("TRUE"));
    }

    void cleanup()
    {
        closeAll();
        m_messages.clear();
        m_messageOverWindow.clear();
        m_updateChecks.clear();
        m_windowCalls.clear();
        m_updaterThrows = false;
    }

    // The first instance sets up everything, shows its window, then handles
    // what waited: the files of its command line (the window opens the
    // Markdown ones and tells of the others) and messages that arrived during
    // start-up.
    void openingAsFirstInstance()
    {
        App *app = &m_app;
        const QString early = makeFile(QStringLiteral("early.md"));
        app->onIPCDataAvailable(QStringLiteral("load=") + BookmarkedFolderItem::fromNativePath(early).shellPath());
        QVERIFY(m_made.isEmpty());

        const QString argument = makeFile(QStringLiteral("from command line.md"));
        const QString text = makeFile(QStringLiteral("notes.txt"));
        app->Opening({argument, text, QStringLiteral("/no/such/folder")});

        QVERIFY(!app->isLaterInstance());
        QVERIFY(app->sentry());
        QCOMPARE(app->sentry()->options().app_name, QStringLiteral("Sentry_Desktop"));
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(app->ShowDiffs());
        QCOMPARE(m_updateChecks, QStringList{"silent"});
        QVERIFY(lastUpdateCheck() != QStringLiteral("absent"));
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(app->frontmostWindow(), made(0));
        QCOMPARE(made(0)->opened, (QList<QPair<QString, bool>>{{argument, true}, {text, true}, {"/no/such/folder", true}, {early, true}}));
        QVERIFY(QFile::exists(app->HomeFile().nativePath()));
        QCOMPARE(app->recents()->Files().first().nativePath(), early);
        QVERIFY(made(0)->homeReloads >= 2);

        // The damaged settings are told once, over the first window, with
        // the place the old file was kept.
        QVERIFY(TestEnvironment::waitFor([this]() { return !m_messages.isEmpty(); }));
        QTest::qWait(50);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messageOverWindow, QList<bool>{true});
        QCOMPARE(m_messages.first().message, QStringLiteral("The settings could not be read."));
        QVERIFY2(m_messages.first().explanation.contains(settingsPath() + QStringLiteral(".damaged")),
                 qPrintable(m_messages.first().explanation));
        QFile kept(settingsPath() + QStringLiteral(".damaged"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), m_damagedSettings);
    }

    // Messages of later launches, in order: letter case does not matter,
    // unknown keys are ignored, a focus without a window makes one.
    void instanceMessages()
    {
        App *app = &m_app;
        const QString file = makeFile(QStringLiteral("my file (1).md"));
        const QString shell = BookmarkedFolderItem::fromNativePath(file).shellPath();
        app->onIPCDataAvailable(QStringLiteral("FOCUS=nil"));
        QCOMPARE(m_made.size(), 1);
        QVERIFY(made(0)->isVisible());
        app->onIPCDataAvailable(QStringLiteral("open=") + shell);
        app->onIPCDataAvailable(QStringLiteral("Load=") + shell);
        app->onIPCDataAvailable(QStringLiteral("focus=") + shell);
        app->onIPCDataAvailable(QString());
        QCOMPARE(made(0)->opened, (QList<QPair<QString, bool>>{{file, true}, {file, true}}));

        closeAll();
        QVERIFY(!app->frontmostWindow());
        app->onIPCDataAvailable(QStringLiteral("focus="));
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(app->frontmostWindow(), made(0));
    }

    // Files go to the window, which opens the Markdown ones and tells of the
    // others; folders and nothing at all are ignored.
    void documentOpened()
    {
        App *app = &m_app;
        const QString upper = makeFile(QStringLiteral("UPPER.MD"));
        const QString other = makeFile(QStringLiteral("notes.markdown"));
        app->DocumentOpened(QDir(TestEnvironment::home()).filePath(QStringLiteral("docs")));
        app->DocumentOpened(QString());
        QVERIFY(m_made.isEmpty());
        app->DocumentOpened(upper);
        app->DocumentOpened(other);
        QCOMPARE(made(0)->opened, (QList<QPair<QString, bool>>{{upper, true}, {other, true}}));
    }

    void updateCheck_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("timeStored");
        const QString recent = QDateTime::currentDateTime().addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString old = QDateTime::currentDateTime().addDays(-9).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QTest::newRow("checked a minute ago") << recent << false << "" << false;
        QTest::newRow("forced a minute later") << recent << true << "shown" << true;
        QTest::newRow("nine days ago") << old << false << "silent" << true;
        QTest::newRow("unreadable counts as absent") << "" << false << "silent" << true;
        QTest::newRow("unreadable, forced") << "someday" << true << "shown" << true;
    }

    void updateCheck()
    {
        QFETCH(QString, stored);
        QFETCH(bool, forced);
        QFETCH(QString, check);
        QFETCH(bool, timeStored);
        App *app = &m_app;
        app->settings()->setValue(QStringLiteral("lastUpdateCheck"), stored);
        if (forced)
            QVERIFY(app->_HelpCheckforUpdates_Action());
        else
            app->checkForUpdates(false);
        QCOMPARE(m_updateChecks.join(QLatin1Char(',')), check);
        QCOMPARE(lastUpdateCheck() != stored, timeStored);
    }

    void failedUpdateCheckKeepsTheTime()
    {
        App *app = &m_app;
        app->settings()->setValue(QStringLiteral("lastUpdateCheck"), QStringLiteral("2020-01-01 00:00:00"));
        m_updaterThrows = true;
        app->checkForUpdates(true);
        QCOMPARE(m_updateChecks, QStringList{"shown"});
        QCOMPARE(lastUpdateCheck(), QStringLiteral("2020-01-01 00:00:00"));
    }

    // The build date is the running build's: not before the program's
    // sources last changed, not after this test was linked, and shown by the
    // About window.
    void buildDateTime()
    {
        const auto seconds = [](const QDateTime &time) { return time.toSecsSinceEpoch(); };
        const QDateTime built = App::BuildDateTime();
        QCOMPARE(built.timeSpec(), Qt::LocalTime);
        QVERIFY(seconds(built) >= seconds(QFileInfo(QStringLiteral(MARVOLIN_SOURCE_DIR "/src/platform/identity.h")).lastModified()));
        QVERIFY(seconds(built) <= seconds(QFileInfo(QCoreApplication::applicationFilePath()).lastModified()));

        AuxiliaryWindows none;
        m_app.setAuxiliaryWindows(none);
        QVERIFY(m_app._HelpAbout_Action());
        m_app.setAuxiliaryWindows(m_windows);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().explanation.contains(QLocale().toString(built, QLocale::LongFormat)));

        QVERIFY(!App::icon512().isNull());
        QCOMPARE(App::icon1024().size(), QSize(1024, 1024));
    }

    void unusableDsnStopsStartUp()
    {
        App app;
        QVERIFY(!app.InitializeSentry(QString()));
        QVERIFY(!app.InitializeSentry(QStringLiteral("<<your dsn>>")));
        QVERIFY(!app.sentry());
        QVERIFY(app.InitializeSentry(App::builtInCrashReportDsn()));
        QVERIFY(app.sentry()->isValid());
        // The refused DSN asked the application to exit, which would make every
        // later modal loop return at once; a turn of exec() clears that.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    // The document commands reach the front document; without one, Save
    // and Save As answer false and the others do nothing.
    void documentCommands()
    {
        App *app = &m_app;
        QVERIFY(!app->_FileSave_Action());
        QVERIFY(!app->_FileSaveAs_Action());
        QVERIFY(app->_PrintSource_Action());
        QCOMPARE(m_made.size(), 1); // made on demand

        FakeDocument untitled;
        made(0)->document = &untitled;
        QVERIFY(app->_FileSave_Action());
        QVERIFY(app->_FileSaveAs_Action());
        QVERIFY(app->_PrintVisual_Action());
        QVERIFY(app->_PrintSource_Action());
        QVERIFY(app->_PrintDiff_Action());
        QVERIFY(app->_ExportVisualPDF_Action());
        QVERIFY(app->_ExportSourcePDF_Action());
        QVERIFY(app->_ExportDiffPDF_Action());
        QVERIFY(app->_ExportVisualHTML_Action());
        QCOMPARE(untitled.calls, (QStringList{"Save", "SaveAs", "PrintVisual", "PrintSource:Untitled Document", "PrintDiff",
                                              "PrintVisualToPDF", "PrintSourceToPDF", "PrintDiffToPDF", "ExportToHTML"}));

        FakeDocument named(makeFile(QStringLiteral("named.md")));
        made(0)->document = &named;
        QVERIFY(app->_PrintSource_Action());
        QCOMPARE(named.calls, QStringList{"PrintSource:named.md"});
        QVERIFY(app->_FileNew_Action());
        QCOMPARE(made(0)->newDocuments, 1);
        made(0)->document = nullptr;
    }

    void openDialogOpensEveryChosenFile()
    {
        App *app = &m_app;
        const QStringList files{makeFile(QStringLiteral("one.md")), makeFile(QStringLiteral("two.md")), makeFile(QStringLiteral("three.md"))};
        Dialogs::FileRequest asked;
        Dialogs::Responder responder;
        responder.message = [this](const Dialogs::Message &message) { m_messages << message; return Dialogs::Button::Action; };
        responder.openFiles = [&](const Dialogs::FileRequest &request) { asked = request; return files; };
        Dialogs::setResponder(responder);
        QVERIFY(app->_FileOpen_Action());
        QCOMPARE(asked.title, QStringLiteral("Open Markdown File"));
        QCOMPARE(asked.filters.first().extensions, QStringList{QStringLiteral(".md")});
        QCOMPARE(made(0)->opened, (QList<QPair<QString, bool>>{{files[0], true}, {files[1], true}, {files[2], true}}));

        responder.openFiles = [](const Dialogs::FileRequest &) { return QStringList(); };
        Dialogs::setResponder(responder);
        QVERIFY(app->_FileOpen_Action());
        QCOMPARE(made(0)->opened.size(), 3);
    }

    // A git command while the document's git is busy tells the user and the
    // program goes on.
    void busyGitIsShownToTheUser()
    {
        if (!GitFixture::available())
            QSKIP("git is not available");
        App *app = &m_app;
        const GitFixture::Repository repository = GitFixture::create(QDir(TestEnvironment::home()).filePath(QStringLiteral("repo")));
        FakeDocument document(QDir(repository.work).filePath(QStringLiteral("README.md")));
        app->getFrontmostWindow();
        made(0)->document = &document;
        QVERIFY(document.git()->isRunning()); // the first status is on its way
        QVERIFY(app->_GitAdd_Action());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().message, QStringLiteral("Git operation already in progress."));

        QVERIFY(TestEnvironment::waitFor([&document]() { return !document.git()->isRunning(); }));
        QVERIFY(app->_GitRefresh_Action());
        QVERIFY(document.git()->isRunning());
        QVERIFY(TestEnvironment::waitFor([&document]() { return !document.git()->isRunning(); }));
        bool shownModally = false;
        // Look until the dialog is up: under load it can take more than one
        // turn of the event loop to show.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&shownModally, &poll]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<windowCommitMessage *>(widget);
                if (dialog && dialog->isVisible()) {
                    shownModally = dialog->isModal() && !dialog->parentWidget();
                    poll.stop();
                    dialog->close();
                }
            }
        });
        poll.start(10);
        QVERIFY(app->_GitCommit_Action());
        poll.stop();
        QVERIFY(shownModally);
        QCOMPARE(m_messages.size(), 1);
        made(0)->document = nullptr;
    }

    void otherWindowsAndRecentClear()
    {
        App *app = &m_app;
        QVERIFY(app->_EditSettings_Action());
        QVERIFY(m_made.isEmpty()); // Settings makes no main window
        app->getFrontmostWindow();
        QVERIFY(app->_EditSettings_Action());
        QVERIFY(app->_HelpAbout_Action());
        QCOMPARE(m_windowCalls, (QStringList{"settings alone", "settings over window", "about"}));

        app->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(makeFile(QStringLiteral("recent.md"))));
        QVERIFY(app->_RecentClear_Action());
        QVERIFY(app->recents()->Files().isEmpty());
        QFile home(app->HomeFile().nativePath());
        QVERIFY(home.open(QIODevice::ReadOnly));
        QVERIFY(home.readAll().contains("No recent files to display."));
    }

    // A dock click or a later launch without a file: the front window shows,
    // or a new one when there is none.
    void reopen()
    {
        App *app = &m_app;
        app->reopen();
        QCOMPARE(m_made.size(), 1);
        app->setFrontmostWindow(made(0));
        made(0)->hide();
        app->reopen();
        QCOMPARE(m_made.size(), 1);
        QVERIFY(made(0)->isVisible());
    }

    // The shell keeps its main windows in the order it made them: the front
    // window, when none is set, is the last one still shown; a closed one
    // leaves the list; a pin changed in one reaches all.
    void mainWindowsInOrder()
    {
        App *app = &m_app;
        QList<MainWindowInterface *> windows;
        for (int i = 0; i < 3; ++i)
            windows << app->newMainWindow();
        QCOMPARE(app->mainWindows(), windows);
        made(2)->hide();
        app->setFrontmostWindow(nullptr);
        app->getFrontmostWindow();
        QCOMPARE(app->frontmostWindow(), made(1));

        made(1)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(app->mainWindows(), (QList<MainWindowInterface *>{windows.at(0), windows.at(2)}));
        QVERIFY(!app->frontmostWindow());
        app->onPinsChanged();
        QCOMPARE(made(0)->pinReloads, 1);
        QCOMPARE(made(2)->pinReloads, 1);
        QCOMPARE(m_made.size(), 3);
    }

    // Closing the last main window quits, once the window let itself close;
    // a cancelled save question keeps it and the program running. The end of
    // the program takes away the Home document and its folder.
    void closingTheLastWindow_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("userCancels");
        QTest::addColumn<bool>("quits");
        QTest::newRow("unsaved edits, the user cancels") << 1 << true << false;
        QTest::newRow("another main window stays") << 2 << false << false;
        QTest::newRow("nothing left unsaved") << 1 << false << true;
    }

    void closingTheLastWindow()
    {
        QFETCH(int, windows);
        QFETCH(bool, userCancels);
        QFETCH(bool, quits);
        App *app = &m_app;
        for (int i = 0; i < windows; ++i)
            app->newMainWindow();
        // What earlier closings left to do happens now, with windows open.
        QCoreApplication::processEvents();
        made(0)->userCancelsClosing = userCancels;
        // exec() ends as the program would: what the program put into the
        // temporary folder goes, each time.
        app->rebuildHome();
        const QString home = app->HomeFile().nativePath();

        bool quit = true;
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        connect(&stillRunning, &QTimer::timeout, this, [&quit]() {
            quit = false;
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, this, [&]() {
            made(0)->close();
            stillRunning.start(500);
        });
        QCoreApplication::exec();
        QCOMPARE(quit, quits);
        if (quits) {
            QVERIFY(!QFile::exists(home));
            QVERIFY(!QFileInfo::exists(QFileInfo(home).path()));
        } else {
            QCOMPARE(made(0) && made(0)->isVisible(), userCancels);
            QVERIFY(made(windows - 1)->isVisible());
        }
        if (made(0))
            made(0)->userCancelsClosing = false; // so that cleanup() can close it
    }

    // A recent-file link opens only a file the recent list holds, even when
    // another file exists at the linked place.
    void recentLinksOpenOnlyListedFiles()
    {
        App *app = &m_app;
        const QString listed = makeFile(QStringLiteral("listed.md"));
        const QString unlisted = makeFile(QStringLiteral("unlisted.md"));
        app->recents()->Clear();
        app->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(listed));
        app->openRecentLink(HomeDocument::recentLink(BookmarkedFolderItem::fromNativePath(unlisted)), false);
        app->openRecentLink(QStringLiteral("recent:///no/such/file.md"), false);
        QVERIFY(m_made.isEmpty());
        app->openRecentLink(HomeDocument::recentLink(BookmarkedFolderItem::fromNativePath(listed)), false);
        QCOMPARE(made(0)->opened, (QList<QPair<QString, bool>>{{listed, true}}));
        QVERIFY(m_messages.isEmpty());
    }

    // A recent-file link to a listed file that is gone since the Home page
    // was made says so, and removes the file from the list if the user
    // wishes; one the list never held stays silent.
    void recentLinkToAGoneFile_data()
    {
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("removed") << true;
        QTest::newRow("kept") << false;
    }

    void recentLinkToAGoneFile()
    {
        QFETCH(bool, forgotten);
        App *app = &m_app;
        const QString gone = makeFile(QStringLiteral("gone.md"));
        const QString kept = makeFile(QStringLiteral("kept.md"));
        app->recents()->Clear();
        app->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(gone));
        app->recents()->UpdateRecents(BookmarkedFolderItem::fromNativePath(kept));
        const BookmarkedFolderItem goneItem = BookmarkedFolderItem::fromNativePath(gone);
        const QString link = HomeDocument::recentLink(goneItem);
        QVERIFY(QFile::remove(gone));
        Dialogs::Responder responder;
        responder.message = [this, forgotten](const Dialogs::Message &message) {
            m_messages << message;
            return forgotten ? Dialogs::Button::Action : Dialogs::Button::Cancel;
        };
        Dialogs::setResponder(responder);

        app->openRecentLink(link, false);
        QVERIFY(m_made.isEmpty());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("Recent File Missing"));
        QCOMPARE(m_messages.first().message, QStringLiteral("The file \u201Cgone.md\u201D can no longer be found."));
        QVERIFY(m_messages.first().explanation.contains(gone));
        QCOMPARE(m_messages.first().actionCaption, QStringLiteral("Remove"));
        QVERIFY(m_messages.first().cancelVisible);
        QCOMPARE(app->recents()->holds(goneItem), !forgotten);
        QVERIFY(app->recents()->holds(BookmarkedFolderItem::fromNativePath(kept)));

        m_messages.clear();
        app->openRecentLink(QStringLiteral("recent:///no/such/file.md"), false);
        QVERIFY(m_messages.isEmpty());
    }

    // The tray item: none stands where the desktop has no tray (as here); a
    // click brings the front window forward, a secondary click pops up the
    // menu, whose Check for Updates keeps to the weekly schedule.
    void trayItem()
    {
        App *app = &m_app;
        AppTrayItem item(app);
        QVERIFY(!item.isShown());
        item.Action(QSystemTrayIcon::Trigger);
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(app->frontmostWindow(), made(0));
        QVERIFY(made(0)->isVisible());

        QStringList entries;
        const auto choose = [&](const QString &text) {
            QTimer::singleShot(0, this, [&entries, text]() {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                entries.clear();
                for (QAction *action : menu->actions()) {
                    entries << action->text();
                    if (action->text() == text)
                        menu->setActiveAction(action);
                }
                QTest::keyClick(menu, text.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
            });
        };
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        app->settings()->setValue(QStringLiteral("lastUpdateCheck"), QDateTime::currentDateTime().addSecs(-60).toString(format));
        choose(QStringLiteral("Check for Updates"));
        item.Action(QSystemTrayIcon::Context);
        QCOMPARE(entries, (QStringList{"About", "", "Check for Updates", "", "Quit"}));
        QVERIFY(m_updateChecks.isEmpty());
        app->settings()->setValue(QStringLiteral("lastUpdateCheck"), QDateTime::currentDateTime().addDays(-9).toString(format));
        choose(QStringLiteral("Check for Updates"));
        app->showMenu();
        QCOMPARE(m_updateChecks, QStringList{"silent"});
        choose(QStringLiteral("About"));
        app->showMenu();
        choose(QString()); // dismissed
        app->showMenu();
        QCOMPARE(m_windowCalls, QStringList{"about"});
        QCOMPARE(m_made.size(), 1);
    }
};

MARVOLIN_TEST_MAIN(TestApp)
#include "tst_app.moc"
