#include "app/app.h"
#include "app/singleinstance.h"
#include "platform/identity.h"
#include "platform/settingsprovider.h"

#include "testenvironment.h"
#include "testpaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    static QString appFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("com.korvantivuduravuzozezo.marvolin"));
    }
    static QString settingsPath() { return QDir(appFolder()).filePath(QStringLiteral("settings.json")); }
    static QString socketPath()
    {
        return SingleInstance::socketPathFor(appFolder(), QStringLiteral("com.korvantivuduravuzozezo.marvolin.mutex"));
    }
    static QString homePath()
    {
        return QDir(QDir::tempPath()).filePath(QStringLiteral("com.korvantivuduravuzozezo.marvolin/home.md"));
    }

    QString makeFolder(const QString &name)
    {
        const QString folder = QDir(TestEnvironment::home()).filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    void takeMessages_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("two whole") << QByteArray("a=1\0b=2\0", 8) << QStringList{"a=1", "b=2"} << QByteArray();
        QTest::newRow("one and a half") << QByteArray("a=1\0b=", 6) << QStringList{"a=1"} << QByteArray("b=");
        QTest::newRow("no end yet") << QByteArray("load=/x") << QStringList{} << QByteArray("load=/x");
        QTest::newRow("empty message") << QByteArray("\0", 1) << QStringList{""} << QByteArray();
        QTest::newRow("utf-8") << QByteArray("load=/\xc3\xbc\0", 9) << QStringList{QString::fromUtf8("load=/ü")} << QByteArray();
    }

    void takeMessages()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, rest);
        QCOMPARE(SingleInstance::takeMessages(buffer), messages);
        QCOMPARE(buffer, rest);
    }

    // Messages arrive whole and in order, however the bytes were split; a
    // cut-off message at the end of a connection is dropped.
    void receivesWholeMessagesInOrder()
    {
        const QString folder = makeFolder(QStringLiteral("receive"));
        SingleInstance first(folder, QStringLiteral("test.mutex"));
        QVERIFY(first.tryEnter());
        QVERIFY(first.listen());
        SingleInstance second(folder, QStringLiteral("test.mutex"));
        QVERIFY(!second.tryEnter());
        QSignalSpy received(&first, &SingleInstance::messageReceived);

        QLocalSocket peer;
        peer.connectToServer(first.socketPath());
        QVERIFY(peer.waitForConnected(TestEnvironment::waitLimitMs));
        peer.write("load=/docs/my\\ no");
        peer.flush();
        QTest::qWait(50);
        QCOMPARE(received.count(), 0);
        peer.write(QByteArray("tes.md\0FOCUS=nil\0", 17));
        peer.write(QByteArray("open=x\0load=/cut", 16));
        peer.flush();
        QVERIFY(TestEnvironment::waitFor([&received]() { return received.count() == 3; }));
        peer.disconnectFromServer();
        QTest::qWait(50);
        QStringList messages;
        for (const QList<QVariant> &arguments : received)
            messages << arguments.first().toString();
        QCOMPARE(messages, (QStringList{"load=/docs/my\\ notes.md", "FOCUS=nil", "open=x"}));

        // Later connections are accepted too, for the whole life of the server.
        QVERIFY(second.send(QByteArray("focus=Nil\0", 10)));
        second.close();
        QVERIFY(TestEnvironment::waitFor([&received]() { return received.count() == 4; }));
    }

    // Handling a message may run a local event loop (opening a document
    // does); the peers that sent messages may go meanwhile, and every message
    // still arrives, in order, with nothing touched after it was deleted.
    void handlingMayRunAnEventLoop()
    {
        const QString folder = makeFolder(QStringLiteral("nested"));
        SingleInstance first(folder, QStringLiteral("nested.mutex"));
        QVERIFY(first.tryEnter());
        QVERIFY(first.listen());
        QStringList handled;
        connect(&first, &SingleInstance::messageReceived, this, [&handled](const QString &message) {
            QEventLoop loop;
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
            handled << message;
        });
        for (const char *peerName : {"a", "b"}) {
            QLocalSocket peer;
            peer.connectToServer(first.socketPath());
            QVERIFY(peer.waitForConnected(TestEnvironment::waitLimitMs));
            QByteArray messages;
            for (const char *number : {"1", "2"})
                messages += QByteArray("load=/") + peerName + number + '\0';
            peer.write(messages);
            QVERIFY(peer.waitForBytesWritten(TestEnvironment::waitLimitMs));
            peer.disconnectFromServer();
        }
        QVERIFY(TestEnvironment::waitFor([&handled]() { return handled.size() == 4; }));
        QCOMPARE(handled, (QStringList{"load=/a1", "load=/a2", "load=/b1", "load=/b2"}));
    }

    // The socket's path fits whatever the folder: in the runtime folder, or
    // without one in a private folder of the user's in /tmp; a socket that
    // cannot be made says why.
    void socketPathAlwaysFits()
    {
        const QString deep = makeFolder(QString(120, QLatin1Char('d')));
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString inRuntime = SingleInstance::socketPathFor(deep, QStringLiteral("com.example.tool.mutex"));
        QVERIFY(inRuntime.startsWith(runtime + QLatin1Char('/')));
        QVERIFY(QFileInfo(inRuntime).fileName().startsWith(QStringLiteral("tool-")));
        QVERIFY(inRuntime != SingleInstance::socketPathFor(makeFolder(QStringLiteral("other")), QStringLiteral("com.example.tool.mutex")));

        qunsetenv("XDG_RUNTIME_DIR");
        const QString inTemporary = SingleInstance::socketPathFor(deep, QStringLiteral("com.example.tool.mutex"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        QCOMPARE(QFileInfo(inTemporary).path(), QStringLiteral("/tmp/tool-%1").arg(::geteuid()));
        QCOMPARE(QFileInfo(QFileInfo(inTemporary).path()).permissions() & 0x0077, QFileDevice::Permissions());
        for (const QString &path : {inRuntime, inTemporary})
            QVERIFY2(QFile::encodeName(path).size() <= 103, qPrintable(path));

        // Something else in the socket's place: listening fails and says so.
        SingleInstance blocked(deep, QStringLiteral("blocked.mutex"));
        QVERIFY(blocked.tryEnter());
        QVERIFY(QDir().mkpath(blocked.socketPath()));
        QVERIFY(!blocked.listen());
        QVERIFY2(blocked.listenError().contains(blocked.socketPath()), qPrintable(blocked.listenError()));
        QDir().rmdir(blocked.socketPath());
    }

    // A home folder of 60 characters and more, without a runtime folder: a
    // second launch's file still reaches the first instance.
    void longHomeFolder()
    {
        const QString home = makeFolder(QStringLiteral("a-home-folder-whose-path-is-sixty-characters-or-more"));
        QVERIFY(home.size() >= 60);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("TMPDIR"), makeFolder(QStringLiteral("a-home-folder-whose-path-is-sixty-characters-or-more/tmp")));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString folder = home + QStringLiteral("/.local/share/com.korvantivuduravuzozezo.marvolin");
        const QString file = TestEnvironment::writeFile(home + QStringLiteral("/docs/far.md"), "# Far\n");

        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString socket = SingleInstance::socketPathFor(folder, QStringLiteral("com.korvantivuduravuzozezo.marvolin.mutex"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(MARVOLIN_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(TestEnvironment::waitFor([&socket]() { return QFile::exists(socket); }, TestEnvironment::waitLimitMs));

        QProcess later;
        later.setProcessEnvironment(environment);
        later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        later.start(QStringLiteral(MARVOLIN_EXECUTABLE), {file});
        QVERIFY(later.waitForFinished(TestEnvironment::waitLimitMs));
        QCOMPARE(later.exitCode(), 0);
        const bool opened = TestEnvironment::waitFor([&]() {
            QFile settings(folder + QStringLiteral("/settings.json"));
            return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("far.md");
        }, TestEnvironment::waitLimitMs);
        first.kill();
        first.waitForFinished();
        // What a killed instance leaves in /tmp is no test's business later.
        QFile::remove(socket);
        QVERIFY(opened);
    }

    // Two real processes: the second launch hands its files to the first and
    // ends with status 0; the first opens every file, puts each first in the
    // recent files and into the Home document. When the first crashes, the
    // next launch takes over its lock and socket.
    void secondLaunchHandsItsFilesOver()
    {
        const QString folder = makeFolder(QStringLiteral("docs"));
        const QString file = QDir(folder).filePath(QString::fromUtf8("My Notes (ü).md"));
        const QString other = QDir(folder).filePath(QStringLiteral("other.md"));
        const QStringList three{QDir(folder).filePath(QStringLiteral("one.md")), QDir(folder).filePath(QStringLiteral("two words.md")),
                                QDir(folder).filePath(QStringLiteral("three.md"))};
        for (const QString &path : QStringList{file, other} + three)
            TestEnvironment::writeFile(path, "# Hello\n");
        const auto recents = []() {
            QFile settings(settingsPath());
            settings.open(QIODevice::ReadOnly);
            const QString text = QJsonDocument::fromJson(settings.readAll()).object().value(QStringLiteral("recents")).toString();
            QStringList files;
            for (const QJsonValue &entry : QJsonDocument::fromJson(text.toUtf8()).array())
                files << entry.toString();
            return files;
        };
        const auto firstRecent = [&recents]() { return recents().value(0); };
        const auto handOver = [](const QStringList &paths) {
            QProcess later;
            later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            later.start(QStringLiteral(MARVOLIN_EXECUTABLE), paths);
            // It hands the files over and quits on its own a second later; the
            // bound only tells that from staying, even on a loaded machine.
            QVERIFY(later.waitForFinished(TestEnvironment::waitLimitMs));
            QCOMPARE(later.exitStatus(), QProcess::NormalExit);
            QCOMPARE(later.exitCode(), 0);
        };

        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(MARVOLIN_EXECUTABLE), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(TestEnvironment::waitFor([]() { return QFile::exists(socketPath()); }));

        handOver({file});
        QVERIFY(TestEnvironment::waitFor([&]() { return firstRecent() == file; }));
        // The Home document is written just after the recent files.
        QVERIFY(TestEnvironment::waitFor([&]() {
            QFile home(homePath());
            return home.open(QIODevice::ReadOnly)
                   && QString::fromUtf8(home.readAll()).contains(QStringLiteral("](recent://%1/My%20Notes%20%28%C3%BC%29.md)").arg(folder));
        }));

        // A file manager's "Open With" on three files: all three open, in order.
        handOver(three);
        QVERIFY(TestEnvironment::waitFor([&]() { return firstRecent() == three.last(); }));
        QCOMPARE(recents().mid(0, 4), (QStringList{three[2], three[1], three[0], file}));

        // A crash leaves the lock file and the socket file behind.
        first.kill();
        first.waitForFinished();
        QProcess successor;
        successor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        successor.start(QStringLiteral(MARVOLIN_EXECUTABLE), {});
        QVERIFY(successor.waitForStarted());
        // The successor took over once its socket answers (the one left
        // behind refuses); until then a launch could still become the first.
        QVERIFY(TestEnvironment::waitFor([]() {
            QLocalSocket probe;
            probe.connectToServer(socketPath());
            return probe.waitForConnected(200);
        }));
        QCOMPARE(successor.state(), QProcess::Running);
        handOver({other});
        QVERIFY(TestEnvironment::waitFor([&]() { return firstRecent() == other; }));
        successor.kill();
        successor.waitForFinished();
    }

    // Start-up reads settings.json once, and writes it only for the one value
    // that changed (the file opened goes first in the recent files).
    void startUpReadsTheSettingsOnce()
    {
        const QString file = TestEnvironment::writeFile(QDir(makeFolder(QStringLiteral("once"))).filePath(QStringLiteral("a.md")), "# A\n");
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        TestEnvironment::writeFile(settingsPath(), QStringLiteral("{\"lastUpdateCheck\": \"%1\", \"showDiffs\": \"True\"}").arg(now).toUtf8());
        QFile::remove(homePath());

        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(appFolder()).constData(), IN_OPEN | IN_MOVED_TO | IN_CLOSE_WRITE) >= 0);
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(QStringLiteral(MARVOLIN_EXECUTABLE), {file});
        // The Home document lists the file once start-up has opened it.
        const bool started = TestEnvironment::waitFor([&file]() {
            QFile home(homePath());
            return home.open(QIODevice::ReadOnly) && home.readAll().contains(QFileInfo(file).fileName().toUtf8());
        });
        int opened = 0;
        int written = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t length; (length = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && qstrcmp(event->name, "settings.json") == 0) {
                    opened += (event->mask & IN_OPEN) ? 1 : 0;
                    written += (event->mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) ? 1 : 0;
                }
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        ::close(watch);
        first.kill();
        first.waitForFinished();
        QVERIFY(started);
        QCOMPARE(opened, 1);
        QCOMPARE(written, 1);
    }

    // Without a usable crash-report DSN the program refuses to start.
    void emptyDsnEndsWithStatusOne()
    {
        SettingsProvider settings(Identity::bundleIdentifier());
        settings.setValue(App::crashReportDsnKey(), QString());
        QProcess launch;
        launch.start(QStringLiteral(MARVOLIN_EXECUTABLE), {});
        QVERIFY(launch.waitForFinished(TestEnvironment::waitLimitMs));
        settings.setValue(App::crashReportDsnKey(), App::builtInCrashReportDsn());
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 1);
    }
};

MARVOLIN_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
