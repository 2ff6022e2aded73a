#include "app/app.h"
#include "app/mainwindowinterface.h"
#include "app/recentfiles.h"
#include "app/settingsprovider.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace {

// A main window that records what the shell asks of it.
class FakeMainWindow : public QWidget, public MainWindowInterface
{
public:
    QList<QPair<QString, bool>> opened;
    int homeReloads = 0;
    int newDocuments = 0;

    FakeMainWindow() { setAttribute(Qt::WA_DeleteOnClose); }
    QWidget *windowWidget() override { return this; }
    DocumentInterface *currentViewer() const override { return nullptr; }
    void NewDocument() override { ++newDocuments; }
    void OpenDocument(const BookmarkedFolderItem &file, bool show) override
    {
        opened << qMakePair(file.nativePath(), show);
        App::instance()->recents()->UpdateRecents(file);
    }
    void ReloadHome() override { ++homeReloads; }
};

} // namespace

class TestApp : public QObject
{
    Q_OBJECT

private:
    QList<FakeMainWindow *> m_made;

    void closeAll()
    {
        for (FakeMainWindow *window : std::as_const(m_made))
            window->close();
        m_made.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private Q_SLOTS:
    void initTestCase()
    {
        App::instance()->setMainWindowFactory([this]() {
            auto *window = new FakeMainWindow;
            m_made << window;
            return window;
        });
    }

    void cleanup() { closeAll(); }

    void sharedStateIsReachableBeforeStartUp()
    {
        App *app = App::instance();
        QCOMPARE(App::instance(), app);
        QCOMPARE(app->settings()->path(),
                 QDir(SpecialFolders::applicationData()).filePath(QStringLiteral("com.korvantivuduravuzozezo.marvolin/settings.json")));
        QCOMPARE(app->recents(), app->recents());
        QCOMPARE(app->HomeTemplate().nativePath(), QDir(SpecialFolders::resources()).filePath(QStringLiteral("home.md")));
        QVERIFY(app->HomeFile().nativePath().startsWith(SpecialFolders::temporary()));
        QVERIFY(!app->frontmostWindow());
    }

    void openFileReachesTheFrontOrANewWindow()
    {
        App *app = App::instance();
        const QString path = QDir(TestEnvironment::home()).filePath(QStringLiteral("open me.md"));
        QFile(path).open(QIODevice::WriteOnly);
        const BookmarkedFolderItem file = BookmarkedFolderItem::fromNativePath(path);

        app->OpenFile(file, false);
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(app->frontmostWindow(), m_made.at(0));
        QVERIFY(m_made.at(0)->isVisible());
        app->OpenFile(file, false);
        QCOMPARE(m_made.size(), 1);
        QCOMPARE(m_made.at(0)->opened.size(), 2);
        QCOMPARE(m_made.at(0)->opened.first(), qMakePair(path, true));
        QCOMPARE(app->recents()->Files().first(), file);

        app->OpenFile(file, true);
        QCOMPARE(m_made.size(), 2);
        QCOMPARE(app->frontmostWindow(), m_made.at(1));
        QCOMPARE(m_made.at(1)->opened.size(), 1);
    }

    // With no front-most window, the last open main window is taken; a
    // closed one is not.
    void getFrontmostWindowTakesTheLastOpenWindow()
    {
        App *app = App::instance();
        app->newMainWindow();
        app->newMainWindow();
        app->newMainWindow();
        QCOMPARE(m_made.size(), 3);
        QVERIFY(!app->frontmostWindow());
        app->getFrontmostWindow();
        QCOMPARE(app->frontmostWindow(), m_made.at(2));

        app->clearFrontmostWindow(m_made.at(2));
        m_made.at(2)->close();
        m_made.removeLast();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app->getFrontmostWindow();
        QCOMPARE(app->frontmostWindow(), m_made.at(1));

        app->clearFrontmostWindow(m_made.at(0)); // not the front-most: no change
        QCOMPARE(app->frontmostWindow(), m_made.at(1));
    }
};

MARVOLIN_TEST_MAIN(TestApp)
#include "tst_app.moc"
