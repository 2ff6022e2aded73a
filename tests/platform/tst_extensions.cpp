/*
 * Checks how a file is shown on disk, when a list's vertical scroll bar is visible, and which file
 * type accepts a path. The first check runs against a private D-Bus daemon: initTestCase starts it
 * and publishes its address through the environment, which has to happen before anything connects
 * to the session bus. Opened URLs are read from m_opener, and a fake file manager records the URIs
 * it receives. The other two checks are data tables that need no bus.
 */
#include "platform/extensions.h"
#include "platform/filetypegroup1.h"

#include "systemopener.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

// Lets a ListMetrics travel through the test table as a column and come back by QFETCH.
Q_DECLARE_METATYPE(Extensions::ListMetrics)

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    // Exported over D-Bus under its own name and argument types, so renaming it or changing its
    // parameters breaks the call.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        shown << uris;
    }
};

class TestExtensions : public QObject
{
    Q_OBJECT

private:
    QProcess m_bus;
    SystemOpener m_opener;

private Q_SLOTS:
    void initTestCase()
    {
        // A bus of our own, so that the test never reaches the desktop's.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--address=unix:dir=") + TestEnvironment::home()});
        // The daemon prints its address on standard output (descriptor 1), so output must have
        // arrived before readLine. A skip here skips the whole class.
        if (!m_bus.waitForStarted(TestEnvironment::waitLimitMs) || !m_bus.waitForReadyRead(TestEnvironment::waitLimitMs))
            QSKIP("dbus-daemon is not available");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        // With --nofork the daemon is this very process, so killing it ends the bus.
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void showOnDisk()
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("A folder; $(x)"));
        QDir().mkpath(folder);
        // The space, hash, quote and umlaut only survive if the path is properly encoded as a URL;
        // a bare # would start a fragment.
        const QString path = QDir(folder).filePath(QStringLiteral("My Notes #1 'ü'.md"));
        QFile(path).open(QIODevice::WriteOnly);

        // Nobody owns the file manager's name yet: the containing folder opens.
        Extensions::ShowOnDisk(path);
        QVERIFY(TestEnvironment::waitFor([this]() { return !m_opener.opened.isEmpty(); }));
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

        FakeFileManager fileManager;
        QDBusConnection service = QDBusConnection::connectToBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake"));
        // The object is registered before the name, so whoever sees the name owned also finds the
        // object behind it.
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        // Drops the folder recorded by the first call, which would otherwise fail the final
        // emptiness check.
        m_opener.opened.clear();
        Extensions::ShowOnDisk(path);
        QVERIFY(TestEnvironment::waitFor([&fileManager]() { return !fileManager.shown.isEmpty(); }));
        QCOMPARE(QUrl(fileManager.shown.first()).toLocalFile(), path);
        // Leaves time for a late folder opening to show up before checking that there was none.
        QTest::qWait(50);
        QVERIFY(m_opener.opened.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }

    void verticalScrollBar_data()
    {
        QTest::addColumn<Extensions::ListMetrics>("list");
        QTest::addColumn<bool>("visible");
        // Ten rows take exactly the 200 of height, so anything extra, such as a row or a border,
        // brings the bar up.
        Extensions::ListMetrics base;
        base.height = 200;
        base.rowCount = 10;
        QTest::newRow("rows fill exactly") << base << false;
        Extensions::ListMetrics more = base;
        more.rowCount = 11;
        QTest::newRow("one row more") << more << true;
        Extensions::ListMetrics border = base;
        border.hasBorder = true;
        QTest::newRow("border") << border << true;
        Extensions::ListMetrics scrolled = base;
        scrolled.height = 215;
        scrolled.hasHorizontalScrollbar = true;
        scrolled.scrollPositionX = 1;
        QTest::newRow("scrolled horizontal bar") << scrolled << true;
        scrolled.scrollPositionX = 0;
        QTest::newRow("horizontal bar at 0") << scrolled << false;
        Extensions::ListMetrics header = base;
        header.hasHeader = true;
        // The header adds -1+4 = 3 to the 200 of the rows: 203 just fits, 202 does not.
        header.height = 203;
        QTest::newRow("header of -1+4") << header << false;
        header.height = 202;
        QTest::newRow("header too tall") << header << true;
        // Eleven rows overflow, yet a list without a vertical bar never shows one.
        Extensions::ListMetrics none = more;
        none.hasVerticalScrollbar = false;
        QTest::newRow("no vertical bar") << none << false;
        Extensions::ListMetrics always;
        always.autoHideScrollbars = false;
        QTest::newRow("never hides") << always << true;
    }

    void verticalScrollBar()
    {
        QFETCH(Extensions::ListMetrics, list);
        QFETCH(bool, visible);
        QCOMPARE(Extensions::IsVerticalScrollBarVisible(list), visible);
    }

    void fileTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("md") << "/d/notes.md" << "MarkdownDocument";
        QTest::newRow("MD") << "/d/NOTES.MD" << "MarkdownDocument";
        QTest::newRow("markdown") << "/d/notes.markdown" << "";
        QTest::newRow("txt") << "/d/notes.txt" << "";
        QTest::newRow("bare extension") << "/d/.md" << "";
        QTest::newRow("html") << "/d/page.html" << "HTMLdocument";
        QTest::newRow("pdf") << "/d/out.Pdf" << "PDFdocument";
    }

    void fileTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        // Gathers every accepting type, so an empty result means none, and two matches give a
        // comma-joined text that equals no expected name.
        QStringList accepting;
        for (const FileTypeGroup1::FileType &fileType : FileTypeGroup1::all()) {
            if (fileType.accepts(path))
                accepting << fileType.typeName;
        }
        QCOMPARE(accepting.join(QLatin1Char(',')), type);
        QCOMPARE(FileTypeGroup1::PDFdocument().extensions, QStringList{QStringLiteral(".pdf")});
    }
};

MARVOLIN_TEST_MAIN(TestExtensions)
#include "tst_extensions.moc"
