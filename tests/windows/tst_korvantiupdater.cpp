/*
 * Drives the updater from feed to installer against a local HTTP server: a check reads a JSON
 * feed, a newer build opens a window, and Download fetches the file, compares its MD5 digest and
 * hands it to the system. Instead of real dialogs, browsers and quits, the tests see records of
 * them in shared members. Routes have to be registered before a check starts, because it can send
 * its first request before the call returns. A run must also end within its own test, by a
 * finished download, an error or a confirmed cancel.
 */
#include "platform/dialogs.h"
#include "platform/typingpause.h"
#include "windows/korvantiupdater.h"
#include "windows/releasenotesviewer.h"

#include "systemopener.h"
#include "testenvironment.h"
#include "testhttpserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace {

const QString bundle = QStringLiteral("com.korvantivuduravuzozezo.marvolin");
// 12 bytes repeated 2000 times give a body of 24000 bytes.
const QByteArray installer = QByteArray("#!installer\n").repeated(2000);

// The result is 32 hex digits in lower case, so the upper-case row in downloads_data shows that
// the updater compares digests without regard to case.
QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// The files the updater left in the Downloads folder.
QStringList downloadedFiles()
{
    // Hidden files count too, so a partial download kept under a dot name would show up as left
    // behind. Sorting by name lets the result be compared with a fixed list.
    return QDir(QDir(TestEnvironment::home()).filePath(QStringLiteral("Downloads")))
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void clearDownloads()
{
    // Lists hidden files as well, or a dot file from an earlier row would stay and spoil the next
    // row's file list.
    QDir folder(QDir(TestEnvironment::home()).filePath(QStringLiteral("Downloads")));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

} // namespace

// The updater has a single instance, and a check made while one exists does nothing. A run left
// over from one test would therefore turn the next test's check into a no-op.
class TestKorvantiUpdater : public QObject
{
    Q_OBJECT

private:
    TestHttpServer *m_server = nullptr;
    // Records what the updater opens with the system.
    SystemOpener m_opener{{QStringLiteral("file"), QStringLiteral("https")}};
    // The texts of the dialogs raised since the list was last cleared, in order, so tests can
    // check both their number and their sequence.
    QStringList m_messages;
    // The answer to dialogs that have a Cancel button. For the question whether to cancel the
    // update, Action confirms and ends the run, while Cancel keeps the window open.
    Dialogs::Button m_cancelAnswer = Dialogs::Button::Action;
    int m_quits = 0;
    int m_logoReads = 0;

    // The logo a check is given, counting its reads.
    std::function<QImage()> logo()
    {
        // The count rises when the updater calls the function, not when a check is handed it. That
        // is how a test can tell that a check without a window never asked for the image.
        return [this]() {
            ++m_logoReads;
            return QImage(8, 8, QImage::Format_ARGB32);
        };
    }

    QString feedAddress() const { return m_server->url(QStringLiteral("/updater/versions.json")).toString(); }

    // Serves a feed entry for build `build` with one platform entry.
    void serveFeed(int build, const QString &downloadPath, const QByteArray &digest, const QByteArray &extra = {})
    {
        // The entry is keyed by the bundle name and holds the build number, the version and one
        // linux platform. The extra text is pasted in after the version, so it must bring its own
        // leading comma, as the release notes test does.
        QByteArray entry = "{\"" + bundle.toUtf8() + "\": {\"buildNumber\": " + QByteArray::number(build)
                           + ", \"versionString\": \"1.2.0\"" + extra + ", \"platforms\": {\"linux\": {\"url\": \""
                           + m_server->url(downloadPath).toEncoded() + "\"";
        // A null array leaves the digest key out. An empty but non-null one would still write the
        // key, with an empty value.
        if (!digest.isNull())
            entry += ", \"digest\": \"" + digest + "\"";
        entry += "}}}}";
        // The star makes one route answer both the HEAD probe and the GET after it. The entry is
        // captured by value because requests arrive after this function has returned.
        m_server->route("*", QStringLiteral("/updater/versions.json"),
                        [entry](const TestHttpServer::Request &) { return TestHttpServer::text(entry, "application/json"); });
    }

    // Runs a check and waits until its window shows, its buttons taking
    // presses, or its run has ended.
    KorvantiUpdater *check(bool silent)
    {
        KorvantiUpdater::Check(bundle, feedAddress(), silent, logo());
        KorvantiUpdater *updater = KorvantiUpdater::instance();
        // A run can end inside Check itself, for example when the server cannot be reached, and
        // then there is nothing to wait for.
        if (!updater)
            return nullptr;
        // The updater may be deleted while the wait below runs events. The guard then turns null,
        // so neither the condition nor the return value uses a dead pointer.
        QPointer<KorvantiUpdater> guard(updater);
        TestEnvironment::waitFor([&guard]() {
            // The window is visible for a moment before its buttons are enabled, and click() on a
            // disabled button does nothing. Callers press buttons right away, so both conditions
            // are needed.
            return !guard || !KorvantiUpdater::instance() || (guard->isVisible() && guard->buttonCancel()->isEnabled());
        });
        return guard && guard->isVisible() ? guard.data() : nullptr;
    }

    // Presses Download and waits until the run has ended.
    void download(KorvantiUpdater *updater)
    {
        // The wait is for the object's deletion, not just for a closed window. Once this returns,
        // the caller's own pointer is dangling and must not be used again.
        QPointer<KorvantiUpdater> guard(updater);
        updater->buttonDownload()->click();
        QVERIFY(TestEnvironment::waitFor([&guard]() { return !guard; }));
        QVERIFY(!KorvantiUpdater::instance());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A finished download calls this handler. Counting here lets the test program carry on and
        // check that the quit came exactly once.
        KorvantiUpdater::setQuitHandler([this]() { ++m_quits; });
        // As the program does at start-up.
        TypingPause::watch();
    }

    void cleanupTestCase()
    {
        // The handler captures this object, so it is taken out before the object goes away.
        KorvantiUpdater::setQuitHandler({});
    }

    void updateSchedule_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("due");
        // A fixed noon keeps the rows independent of the clock. The row passes on only the last
        // check, so updateSchedule has to build this same moment again.
        const QDateTime now(QDate(2026, 3, 15), QTime(12, 0));
        QTest::newRow("7 days") << now.addDays(-7) << false;
        // This falls on 7 March, eight dates before the 15th, yet it is an hour short of eight
        // full days. Counting calendar dates would call it due; counting whole days does not.
        QTest::newRow("7 days 23 hours") << now.addDays(-7).addSecs(-23 * 3600) << false;
        QTest::newRow("8 days") << now.addDays(-8) << true;
        QTest::newRow("one month") << now.addMonths(-1) << true;
        QTest::newRow("a year") << now.addYears(-1) << true;
        // A last check later than now, as after the clock was set back, counts as not due.
        QTest::newRow("in the future") << now.addDays(3) << false;
        QTest::newRow("a minute ago") << now.addSecs(-60) << false;
    }

    void updateSchedule()
    {
        QFETCH(QDateTime, last);
        QFETCH(bool, due);
        QCOMPARE(KorvantiUpdater::isCheckDue(last, QDateTime(QDate(2026, 3, 15), QTime(12, 0))), due);
    }

    void init()
    {
        // A new server for each data row starts with no routes and an empty request list, which
        // the tests that count requests rely on.
        m_server = new TestHttpServer(this);
        m_messages.clear();
        m_opener.opened.clear();
        m_quits = 0;
        m_logoReads = 0;
        m_cancelAnswer = Dialogs::Button::Action;
        // Dialogs are answered here, so a run does not stop to wait for a person. One with a
        // Cancel button gets the test's chosen answer, and a plain message gets Action.
        Dialogs::setResponder({[this](const Dialogs::Message &message) {
                                   m_messages << message.message;
                                   return message.cancelVisible ? m_cancelAnswer : Dialogs::Button::Action;
                               },
                               {}, {}, {}, {}});
        clearDownloads();
    }

    void cleanup()
    {
        // The updater has to be gone before the server and the responder are taken away, since a
        // run still going could use either of them.
        QVERIFY(TestEnvironment::waitFor([]() { return !KorvantiUpdater::instance(); }));
        // Objects released with deleteLater normally wait for the event loop. Sending those events
        // by hand destroys them now, before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete m_server;
        Dialogs::clearResponder();
    }

    // Whatever the feed says, a run that offers nothing tells the user only
    // when asked, tears down, and the next check starts afresh.
    void feedsThatOfferNothing_data()
    {
        QTest::addColumn<int>("headStatus");
        QTest::addColumn<int>("getStatus");
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<QString>("message");
        // 39 is the number of the running build, which is why the feeds that offer an update use
        // 40.
        const QByteArray current = "{\"" + bundle.toUtf8() + "\": {\"buildNumber\": 39, \"platforms\": {}}}";
        // A failing probe stays quiet even when the user asked for the check. A GET that fails
        // after a good probe is reported.
        QTest::newRow("probe 404: nothing at all") << 404 << 200 << current << "";
        QTest::newRow("probe 503: nothing at all") << 503 << 200 << current << "";
        QTest::newRow("feed 404") << 200 << 404 << current << KorvantiUpdater::TextServerUnavailable;
        QTest::newRow("the build running") << 200 << 200 << current << KorvantiUpdater::TextUpdateUnavailable;
        QTest::newRow("not JSON") << 200 << 200 << QByteArray("<html>oops</html>") << KorvantiUpdater::TextServerUnavailable;
        // Build 40 would be an update, but platforms is a list where an object belongs. The user
        // gets the same message as for a reply that is not JSON.
        QTest::newRow("wrong shape") << 200 << 200 << QByteArray("{\"" + bundle.toUtf8() + "\": {\"buildNumber\": 40, \"platforms\": [\"linux\"]}}")
                                     << KorvantiUpdater::TextServerUnavailable;
    }

    void feedsThatOfferNothing()
    {
        QFETCH(int, headStatus);
        QFETCH(int, getStatus);
        QFETCH(QByteArray, feed);
        QFETCH(QString, message);
        // HEAD and GET have separate routes so that a row can let the probe succeed and the feed
        // itself fail.
        m_server->route("HEAD", QStringLiteral("/updater/versions.json"),
                        [headStatus](const TestHttpServer::Request &) { return TestHttpServer::text("", "text/plain", headStatus); });
        m_server->route("GET", QStringLiteral("/updater/versions.json"),
                        [feed, getStatus](const TestHttpServer::Request &) { return TestHttpServer::text(feed, "application/json", getStatus); });
        for (const bool silent : {true, false}) {
            m_messages.clear();
            QVERIFY(!check(silent));
            QVERIFY(TestEnvironment::waitFor([]() { return !KorvantiUpdater::instance(); }));
            QCOMPARE(m_messages, silent || message.isEmpty() ? QStringList() : QStringList{message});
        }
        // Two checks run. Each sends one HEAD and, if that gave 200, one GET: 2 x 2 = 4 requests,
        // or just the 2 probes otherwise.
        QCOMPARE(m_server->requests().size(), headStatus == 200 ? 4 : 2);
    }

    // A feed is read up to 1 MB: a larger reply is refused with a message
    // (none when silent), whether the server announces its length, sends
    // none, or never ends; one of exactly 1 MB is still read.
    void oversizedFeeds_data()
    {
        QTest::addColumn<int>("bytes");             // the body sent
        QTest::addColumn<QByteArray>("announced");  // its Content-Length; none when null
        QTest::addColumn<bool>("endless");          // the connection stays open after it
        QTest::addColumn<QString>("message");
        // The limit is 1024 x 1024 = 1048576 bytes and is inclusive: a body of that size is read,
        // one of 1048577 is refused.
        const int megabyte = 1024 * 1024;
        const QString tooLarge = QStringLiteral("The update server's reply is larger than 1 MB and was not read.");
        QTest::newRow("1 MB, announced") << megabyte << QByteArray::number(megabyte) << false << KorvantiUpdater::TextUpdateUnavailable;
        QTest::newRow("1 MB, no length") << megabyte << QByteArray() << false << KorvantiUpdater::TextUpdateUnavailable;
        QTest::newRow("a byte more, announced") << megabyte + 1 << QByteArray::number(megabyte + 1) << false << tooLarge;
        QTest::newRow("a byte more, no length") << megabyte + 1 << QByteArray() << false << tooLarge;
        // 104857600 is 100 x 1048576. No body follows and the connection stays open, so the
        // refusal has to come from the announced length alone; waiting for data would never end.
        QTest::newRow("100 MB announced, none sent") << 0 << QByteArray("104857600") << true << tooLarge;
        // With neither a length nor an end to go by, the refusal has to come from counting the
        // bytes as they arrive.
        QTest::newRow("2 MB, no length, never ending") << 2 * megabyte << QByteArray() << true << tooLarge;
    }

    void oversizedFeeds()
    {
        QFETCH(int, bytes);
        QFETCH(QByteArray, announced);
        QFETCH(bool, endless);
        QFETCH(QString, message);
        // The running build, padded to its size with spaces.
        QByteArray feed = "{\"" + bundle.toUtf8() + "\": {\"buildNumber\": 39, \"platforms\": {}}}";
        // JSON allows blanks after the opening brace, so padding at index 1 keeps the feed valid
        // while its length becomes exactly the row's number. The row with 0 bytes is handled
        // apart, as its padding would have a negative length.
        feed = bytes == 0 ? QByteArray() : feed.insert(1, QByteArray(bytes - feed.size(), ' '));
        m_server->route("HEAD", QStringLiteral("/updater/versions.json"), [](const TestHttpServer::Request &) { return TestHttpServer::text(""); });
        // The handler refers to locals of this function, so both checks have to finish within the
        // loop below.
        m_server->route("GET", QStringLiteral("/updater/versions.json"), [&](const TestHttpServer::Request &) {
            TestHttpServer::Response response = TestHttpServer::text(feed, "application/json");
            // A null length leaves the header out. Otherwise the row's value is sent as it stands,
            // even where it does not match the body.
            if (announced.isNull())
                response.noLength = true;
            else
                response.headers.append({"Content-Length", announced});
            response.keepOpen = endless;
            return response;
        });
        for (const bool silent : {true, false}) {
            m_messages.clear();
            QVERIFY(!check(silent));
            QVERIFY(TestEnvironment::waitFor([]() { return !KorvantiUpdater::instance(); }));
            QCOMPARE(m_messages, silent ? QStringList() : QStringList{message});
        }
    }

    // A server that cannot be reached is reported unless silent; an address
    // that is not HTTPS is never asked, and a build without one says that
    // updates are not configured.
    void unreachableOrUnsafeServer()
    {
        // Taking the address before the server goes gives a well-formed one with nothing listening
        // on its port.
        const QString closed = m_server->url(QStringLiteral("/updater/versions.json")).toString();
        delete m_server;
        // A failed QVERIFY leaves the test early, and cleanup then deletes the member again.
        // Deleting null does nothing, whereas the old pointer would be deleted twice.
        m_server = nullptr;
        KorvantiUpdater::Check(bundle, closed, true, logo());
        // There is no wait before the comparisons, so Check must have finished the failing run by
        // the time it returns.
        QVERIFY(m_messages.isEmpty());
        KorvantiUpdater::Check(bundle, closed, false, logo());
        QCOMPARE(m_messages, QStringList{KorvantiUpdater::TextServerUnavailable});
        KorvantiUpdater::Check(bundle, QStringLiteral("http://updates.example.com/updater/versions.json"), false, {});
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.last(), KorvantiUpdater::TextNotConfigured);
        KorvantiUpdater::Check(bundle, QString(), true, {});
        QCOMPARE(m_messages.size(), 2);
        KorvantiUpdater::Check(bundle, QString(), false, {});
        QCOMPARE(m_messages.mid(2), QStringList{KorvantiUpdater::TextNotConfigured});
        QVERIFY(!KorvantiUpdater::instance());
        // The logo is read for a window only.
        QCOMPARE(m_logoReads, 0);
        m_server = new TestHttpServer(this);
    }

    // A newer build opens the window, silent or not; a second check meanwhile
    // does nothing.
    void offersANewerBuild()
    {
        serveFeed(40, QStringLiteral("/dl/marvolin.deb"), md5(installer));
        KorvantiUpdater *updater = check(true);
        QVERIFY(updater);
        QVERIFY(updater->isModal());
        QCOMPARE(updater->windowTitle(), KorvantiUpdater::TextUpdateAvailable);
        QCOMPARE(updater->labelUpdate()->text(), KorvantiUpdater::TextUpdateAvailable);
        QCOMPARE(updater->labelCurrentVersion()->text(), QStringLiteral("Current Version: 1.1.1"));
        QCOMPARE(updater->labelNewVersion()->text(), QStringLiteral("New Version: 1.2.0"));
        QCOMPARE(updater->pages()->currentIndex(), 0);
        QCOMPARE(m_logoReads, 1);
        // An unchanged request count shows that the second check stopped before its probe, rather
        // than asking and then dropping the answer.
        const qsizetype asked = m_server->requests().size();
        KorvantiUpdater::Check(bundle, feedAddress(), false, {});
        QCOMPARE(m_server->requests().size(), asked);
        QCOMPARE(KorvantiUpdater::instance(), updater);

        // Cancel asks first; No changes nothing, Yes ends the run.
        m_cancelAnswer = Dialogs::Button::Cancel;
        updater->buttonCancel()->click();
        QCOMPARE(KorvantiUpdater::instance(), updater);
        QVERIFY(updater->isVisible());
        m_cancelAnswer = Dialogs::Button::Action;
        // Escape goes through the same question as the Cancel button, which is why two messages
        // are counted below, one for each attempt.
        QTest::keyClick(updater, Qt::Key_Escape);
        QVERIFY(!KorvantiUpdater::instance());
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(check(false)); // afresh
        updater = KorvantiUpdater::instance();
        // The answer is still Action, so this ends the run. An open window would keep cleanup
        // waiting for the instance to go.
        updater->buttonCancel()->click();
    }

    // The offer of a check the program ran by itself waits while the user
    // types, and a Return or an Escape typed in its first moment neither
    // downloads nor cancels.
    void silentOfferWaitsForAPauseInTheTyping()
    {
        serveFeed(40, QStringLiteral("/dl/marvolin.deb"), md5(installer));
        // A second, active window of the same program receives the typing, as a user's document
        // would while the check runs.
        QLineEdit document;
        document.show();
        document.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&document));
        int typed = 0;
        bool shownWhileTyping = false;
        QTimer typist;
        connect(&typist, &QTimer::timeout, this, [&]() {
            // Looks before each key and stays true once set, so a window that came up too early is
            // caught even if it is hidden again later.
            shownWhileTyping = shownWhileTyping || (KorvantiUpdater::instance() && KorvantiUpdater::instance()->isVisible());
            // The 30th tick stops the timer but still types its own letter, which gives the 30
            // letters compared below.
            if (++typed == 30)
                typist.stop();
            QTest::keyClick(&document, Qt::Key_A);
        });
        // 30 keys at 60 ms make about 1.8 seconds of steady typing, with the check started while
        // it goes on.
        typist.start(60);
        KorvantiUpdater::Check(bundle, feedAddress(), true, logo());
        QPointer<KorvantiUpdater> updater = KorvantiUpdater::instance();
        // The instance exists although its window is held back, so the run is waiting and has not
        // been dropped.
        QVERIFY(updater);
        QVERIFY(TestEnvironment::waitFor([&]() { return !typist.isActive(); }));
        QVERIFY(!shownWhileTyping);
        QCOMPARE(document.text(), QString(30, QLatin1Char('a')));
        QVERIFY(TestEnvironment::waitFor([&]() { return updater->isVisible(); }));
        // Both keys go out as soon as the window is visible, while its buttons are still disabled.
        // The first page and the empty message list show that neither had an effect.
        QTest::keyClick(updater, Qt::Key_Return);
        QTest::keyClick(updater, Qt::Key_Escape);
        QCOMPARE(updater->pages()->currentIndex(), 0);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(TestEnvironment::waitFor([&]() { return updater->buttonDownload()->isEnabled(); }));
        // With the buttons enabled, the same key now raises the question, and the default answer
        // ends the run.
        QTest::keyClick(updater, Qt::Key_Escape);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Are you sure you wish to cancel the update process?")});
        QVERIFY(!KorvantiUpdater::instance());
    }

    // The download: only a file whose digest matched is moved to its own
    // name and opened, and then the program quits through the shell's Quit.
    // Everything else ends the run with a message and leaves nothing behind.
    void downloads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("digest");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cutOff");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        const QByteArray right = md5(installer);
        QTest::newRow("right digest") << "/dl/marvolin.deb" << right << 200 << false << "" << QStringList{"marvolin.deb"};
        QTest::newRow("upper-case digest") << "/dl/marvolin.deb" << right.toUpper() << 200 << false << "" << QStringList{"marvolin.deb"};
        // This digest is well formed but belongs to other bytes, so the file arrives whole, fails
        // the comparison and is removed.
        QTest::newRow("wrong digest") << "/dl/marvolin.deb" << md5("other") << 200 << false << KorvantiUpdater::TextDigestMismatch << QStringList{};
        QTest::newRow("404") << "/dl/marvolin.deb" << right << 404 << false << KorvantiUpdater::TextDownloadFailed << QStringList{};
        QTest::newRow("cut off") << "/dl/marvolin.deb" << right << 200 << true << KorvantiUpdater::TextDownloadFailed << QStringList{};
        // Decoded, the name is ../../.local/evil.deb. Only its last part is kept, so the file
        // lands in Downloads as evil.deb and not in a folder of the server's choosing.
        QTest::newRow("a name with folders") << "/dl/..%2F..%2F.local%2Fevil.deb" << right << 200 << false << "" << QStringList{"evil.deb"};
        // The leading dot is dropped, so .profile is saved as profile and is not hidden from the
        // user.
        QTest::newRow("a leading dot") << "/dl/.profile" << right << 200 << false << "" << QStringList{"profile"};
        // The name is taken, so the download becomes taken (1).deb. It has to stand first: a space
        // sorts before a dot, and the test expects the first file to be the one opened.
        QTest::newRow("a name that exists") << "/dl/taken.deb" << right << 200 << false << "" << QStringList{"taken (1).deb", "taken.deb"};
    }

    void downloads()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, digest);
        QFETCH(int, status);
        QFETCH(bool, cutOff);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("Downloads"));
        TestEnvironment::writeFile(QDir(folder).filePath(QStringLiteral("taken.deb")), "mine");
        // Only the row that expects taken.deb keeps it. In the others it would appear in the file
        // list as if the updater had left it.
        if (!files.contains(QStringLiteral("taken.deb")))
            QFile::remove(QDir(folder).filePath(QStringLiteral("taken.deb")));

        serveFeed(40, path, digest);
        // The route is registered under the decoded path, while serveFeed is given the path as
        // written. In the row with folders the two differ.
        m_server->route("GET", QUrl::fromPercentEncoding(path.toUtf8()), [status, cutOff](const TestHttpServer::Request &) {
            TestHttpServer::Response response = TestHttpServer::text(status == 200 ? installer : QByteArray("<h1>Not Found</h1>"),
                                                                      "application/octet-stream", status);
            // Announces 48000 bytes and sends 24000, so the transfer ends halfway although the
            // status is 200.
            if (cutOff)
                response.headers.append({"Content-Length", QByteArray::number(installer.size() * 2)});
            return response;
        });
        KorvantiUpdater *updater = check(false);
        QVERIFY(updater);
        download(updater);

        QCOMPARE(downloadedFiles(), files);
        if (message.isEmpty()) {
            // Success raises no dialog. The file is opened once, under its final name and with its
            // bytes intact, and one quit follows.
            QCOMPARE(m_messages, QStringList());
            const QString opened = QDir(folder).filePath(files.first());
            QCOMPARE(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(opened)});
            QFile file(opened);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), installer);
            QCOMPARE(m_quits, 1);
        } else {
            QCOMPARE(m_messages, QStringList{message});
            QVERIFY(m_opener.opened.isEmpty());
            QCOMPARE(m_quits, 0);
        }
        // The user's own file must still hold its old content, which shows that the new name was
        // used instead of overwriting it.
        if (files.contains(QStringLiteral("taken.deb"))) {
            QFile mine(QDir(folder).filePath(QStringLiteral("taken.deb")));
            QVERIFY(mine.open(QIODevice::ReadOnly));
            QCOMPARE(mine.readAll(), QByteArray("mine"));
        }
    }

    // An entry without a digest is not offered: nothing unchecked is opened,
    // and the user learns that an update was refused, not that there is none.
    void noDigestNoOffer()
    {
        serveFeed(40, QStringLiteral("/dl/marvolin.deb"), QByteArray());
        // The same feed is checked twice, and the refusal is reported only to the user who asked.
        QVERIFY(!check(true));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!check(false));
        QCOMPARE(m_messages, QStringList{KorvantiUpdater::TextUpdateRefused});
    }

    // Cancelled during the download: nothing arrives afterwards, nothing is
    // left, and the next check starts afresh.
    void cancelDuringTheDownload()
    {
        serveFeed(40, QStringLiteral("/dl/slow.deb"), md5(installer));
        m_server->route("GET", QStringLiteral("/dl/slow.deb"), [](const TestHttpServer::Request &) {
            TestHttpServer::Response response = TestHttpServer::text(installer, "application/octet-stream");
            // The reply is held back for 1.5 seconds, so the cancel comes while the download is
            // pending. The 2 second wait further down outlasts it, giving a late reply time to
            // show any effect.
            response.delayMs = 1500;
            return response;
        });
        QPointer<KorvantiUpdater> updater = check(false);
        QVERIFY(updater);
        updater->buttonDownload()->click();
        QCOMPARE(updater->pages()->currentIndex(), 1);
        QCOMPARE(updater->windowTitle(), KorvantiUpdater::TextDownloadingTitle);
        QVERIFY(!updater->buttonDownload()->isVisible());
        // Download is hidden on this page, so Cancel takes over as the button that Return presses.
        QVERIFY(updater->buttonCancel()->isDefault());
        updater->buttonCancel()->click();
        QVERIFY(!KorvantiUpdater::instance());
        QTest::qWait(2000);
        // The guard is null only if the updater was really deleted; the check on the instance
        // alone would not show that.
        QVERIFY(!updater);
        QVERIFY(m_opener.opened.isEmpty());
        QCOMPARE(downloadedFiles(), QStringList());
        QVERIFY(check(true));
        KorvantiUpdater::instance()->buttonCancel()->click();
    }

    // The window collapses into its progress view once Download is pressed:
    // 172 points high, the progress near its top, Cancel in its bottom row.
    void collapsesIntoTheProgressView()
    {
        // The feed request is left unanswered, so no reply can change or end this updater while
        // its layout is measured.
        m_server->route("GET", QStringLiteral("/updater/versions.json"), [](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            response.noAnswer = true;
            return response;
        });
        // Made directly instead of through Check, so that the test can call the animation steps
        // itself and need not depend on a timer.
        KorvantiUpdater updater(bundle, feedAddress(), false, true, QImage());
        QCOMPARE(updater.size(), QSize(600, 482));
        // The height falls from 482 to 172, that is by 310. This does not divide evenly by 14, so
        // the steps cannot all be equal, and the end height has to be met exactly.
        for (int step = 0; step < 14; ++step)
            updater.onAnimation();
        QCOMPARE(updater.height(), 172);
        // The pages keep a height of 197 and reach from 12 down to 209, so their lower 37 points
        // fall outside the window.
        QCOMPARE(updater.pages()->geometry(), QRect(0, 12, 600, 197));
        QCOMPARE(updater.buttonCancel()->pos(), QPoint(264, 132));
        QCOMPARE(updater.buttonDownload()->pos(), QPoint(480, 132));
        // One step too many must change nothing, or a late timer tick would shrink the window
        // further.
        updater.onAnimation();
        QCOMPARE(updater.height(), 172);
    }

    // The release notes come from their HTTPS (here: loopback) address with
    // the updater's user agent, inside a page of ours: their scripts do not
    // run, they load nothing but HTTPS, and a followed link opens in the
    // system's browser.
    void releaseNotes()
    {
        QList<TestHttpServer::Request> seen;
        connect(m_server, &TestHttpServer::requestReceived, this, [&seen](const TestHttpServer::Request &request) { seen << request; });
        // Each element tests one rule. The link fills the top 300 pixels for the click below. The
        // first image uses plain HTTP on this server's own port, so a load would be recorded. The
        // second has a relative address and may load, and the script would fetch a third if it
        // ran.
        const QByteArray notes = "<!DOCTYPE html><html><body style=\"margin:0\">"
                                 "<a href=\"https://example.com/more\" style=\"display:block;width:100%;height:300px\">More</a>"
                                 "<img src=\"http://localhost:" + QByteArray::number(m_server->port()) + "/plain.png\">"
                                 "<img src=\"/picture.png\">"
                                 "<script>new Image().src = '/ran.png';</script></body></html>";
        m_server->route("GET", QStringLiteral("/notes.html"), [notes](const TestHttpServer::Request &) { return TestHttpServer::text(notes, "text/html"); });
        serveFeed(40, QStringLiteral("/dl/marvolin.deb"), md5(installer),
                  ", \"notes\": \"" + m_server->url(QStringLiteral("/notes.html")).toEncoded() + "\"");
        KorvantiUpdater *updater = check(false);
        QVERIFY(updater);
        QCOMPARE(updater->viewerChanges()->notes(), m_server->url(QStringLiteral("/notes.html")));
        const auto requested = [&seen](const QString &path) {
            return std::any_of(seen.cbegin(), seen.cend(), [&path](const TestHttpServer::Request &r) { return r.path == path; });
        };
        // Waiting for the permitted image proves that the page loads pictures at all. Without
        // that, the absence of the other two would prove nothing.
        QVERIFY(TestEnvironment::waitFor([&requested]() { return requested(QStringLiteral("/picture.png")); }, 30000));
        for (const TestHttpServer::Request &request : std::as_const(seen)) {
            if (request.path == QLatin1String("/notes.html"))
                QCOMPARE(request.headers.value("user-agent"), ReleaseNotesViewer::userAgent());
        }
        // The absence of a request cannot be waited for, so stray ones get another 300 ms to
        // arrive.
        QTest::qWait(300);
        QVERIFY(!requested(QStringLiteral("/ran.png")));
        QVERIFY(!requested(QStringLiteral("/plain.png")));

        // A simulated click goes straight to the widget it is given, so it is sent to the one that
        // takes input for the viewer.
        QWidget *surface = updater->viewerChanges()->focusProxy();
        QVERIFY(surface);
        // With the body margin at 0 the link starts at the top left corner and is 300 pixels high,
        // so the point 100, 100 lies inside it.
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(TestEnvironment::waitFor([this]() { return !m_opener.opened.isEmpty(); }));
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/more"))});
        // The viewer still shows the notes, so the link was handed to the system and not followed
        // inside the window.
        QCOMPARE(updater->viewerChanges()->notes(), m_server->url(QStringLiteral("/notes.html")));
        updater->buttonCancel()->click();
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiUpdater)
#include "tst_korvantiupdater.moc"
