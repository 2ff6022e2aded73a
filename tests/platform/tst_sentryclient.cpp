#include "platform/sentryclient.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"
#include "testhttpserver.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

namespace {

struct Envelope
{
    QJsonObject header;
    QJsonObject itemHeader;
    QJsonObject payload;
};

Envelope parse(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope envelope;
    if (lines.size() >= 3) {
        envelope.header = QJsonDocument::fromJson(lines.at(0)).object();
        envelope.itemHeader = QJsonDocument::fromJson(lines.at(1)).object();
        envelope.payload = QJsonDocument::fromJson(lines.at(2)).object();
    }
    return envelope;
}

} // namespace

class TestSentryClient : public QObject
{
    Q_OBJECT

private:
    QString storage(const QString &name) const { return QDir(TestEnvironment::home()).filePath(name); }

private Q_SLOTS:
    void endpoint_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("plain") << "https://abc123@o1.ingest.example.com/42" << "https://o1.ingest.example.com/api/42/envelope/";
        QTest::newRow("path and port") << "https://k:secret@example.com:9000/sentry/7" << "https://example.com:9000/sentry/api/7/envelope/";
        QTest::newRow("no key") << "https://example.com/42" << "";
        QTest::newRow("no project") << "https://k@example.com/" << "";
        QTest::newRow("other scheme") << "ftp://k@example.com/1" << "";
        QTest::newRow("placeholder") << "<<YOUR DSN>>" << "";
    }

    void endpoint()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, endpoint);
        const SentryClient client(dsn, QString());
        QCOMPARE(client.isValid(), !endpoint.isEmpty());
        QCOMPARE(client.endpoint().toString(), endpoint);
    }

    // One client per DSN, keeping its reports in the program's own folder.
    void oneInstancePerDsn()
    {
        const QString dsn = QStringLiteral("https://key@example.com/1");
        SentryClient *client = SentryClient::GetInstance(dsn);
        QCOMPARE(SentryClient::GetInstance(dsn), client);
        QVERIFY(SentryClient::GetInstance(QStringLiteral("https://key@example.com/2")) != client);
        QCOMPARE(client->endpoint(), QUrl(QStringLiteral("https://example.com/api/1/envelope/")));
        QCOMPARE(client->storageFolder(), QDir(SpecialFolders::applicationData())
                                              .filePath(QStringLiteral("com.korvantivuduravuzozezo.marvolin/crash-reports")));
        QCOMPARE(client->parent(), QCoreApplication::instance());
    }

    // A report and the end of the session reach the service as envelopes with
    // the client's key; nothing is kept once they are delivered.
    void submitsReportAndSession()
    {
        TestHttpServer server;
        QList<TestHttpServer::Request> seen;
        server.route("POST", QStringLiteral("/api/7/envelope/"), [&seen](const TestHttpServer::Request &request) {
            seen << request;
            return TestHttpServer::text("{}", "application/json");
        });
        SentryClient client(QStringLiteral("http://publickey@127.0.0.1:%1/7").arg(server.port()), storage(QStringLiteral("reports1")));
        client.options().app_name = QStringLiteral("Sentry_Desktop");
        client.options().save_before_sending = false;
        client.setRelease(QStringLiteral("marvolin@1.1.1+39"));
        client.addBreadcrumb(QStringLiteral("opened a file"));

        const QString id = client.SubmitException(QStringLiteral("RuntimeException"), QStringLiteral("boom"),
                                                  QStringLiteral("I pressed Save"), QStringLiteral("error"));
        client.EndSession(QStringLiteral("abnormal"));
        QVERIFY(client.waitForPending(TestEnvironment::waitLimitMs));
        QCOMPARE(seen.size(), 2);

        const TestHttpServer::Request &report = seen.at(0);
        QVERIFY(report.headers.value("x-sentry-auth").contains("sentry_key=publickey"));
        QCOMPARE(report.headers.value("content-type"), QByteArray("application/x-sentry-envelope"));
        const Envelope event = parse(report.body);
        QCOMPARE(event.header.value(QStringLiteral("event_id")).toString(), id);
        QCOMPARE(event.itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("event"));
        QCOMPARE(event.payload.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        QCOMPARE(event.payload.value(QStringLiteral("release")).toString(), QStringLiteral("marvolin@1.1.1+39"));
        const QJsonObject exception = event.payload.value(QStringLiteral("exception")).toObject()
                                          .value(QStringLiteral("values")).toArray().first().toObject();
        QCOMPARE(exception.value(QStringLiteral("type")).toString(), QStringLiteral("RuntimeException"));
        QCOMPARE(exception.value(QStringLiteral("value")).toString(), QStringLiteral("boom"));
        QCOMPARE(event.payload.value(QStringLiteral("message")).toObject().value(QStringLiteral("formatted")).toString(),
                 QStringLiteral("I pressed Save"));
        QCOMPARE(event.payload.value(QStringLiteral("contexts")).toObject().value(QStringLiteral("app")).toObject()
                     .value(QStringLiteral("app_name")).toString(), QStringLiteral("Sentry_Desktop"));
        QVERIFY(!report.body.contains("publickey"));
        QVERIFY(!exception.contains(QStringLiteral("stacktrace")));

        const Envelope session = parse(seen.at(1).body);
        QCOMPARE(session.itemHeader.value(QStringLiteral("type")).toString(), QStringLiteral("session"));
        QCOMPARE(session.payload.value(QStringLiteral("status")).toString(), QStringLiteral("abnormal"));
        QCOMPARE(session.payload.value(QStringLiteral("errors")).toInt(), 1);
        QVERIFY(client.storedReports().isEmpty());
    }

    // A report says where the program failed, never whose files were
    // involved: the home folder becomes "~" wherever it shows, but a folder
    // whose name only begins like it stays.
    void reportsHoldNoHomePath()
    {
        TestHttpServer server;
        QByteArray body;
        server.route("POST", QStringLiteral("/api/4/envelope/"), [&body](const TestHttpServer::Request &request) {
            body = request.body;
            return TestHttpServer::text("{}", "application/json");
        });
        SentryClient client(QStringLiteral("http://k@127.0.0.1:%1/4").arg(server.port()), QString());
        const QString home = QDir::homePath();
        client.addBreadcrumb(QStringLiteral("opened ") + home + QStringLiteral("/notes.md"));
        client.SubmitException(QStringLiteral("RuntimeException"),
                               QStringLiteral("\"%1/a b.md\" could not be saved; %1x stays").arg(home),
                               QStringLiteral("It was %1/Documents").arg(home), QStringLiteral("error"),
                               {QStringLiteral("save()"), QStringLiteral("%1/build/marvolin+0x10").arg(home)});
        QVERIFY(client.waitForPending(TestEnvironment::waitLimitMs));
        const QJsonObject event = parse(body).payload;
        const QJsonObject exception = event.value(QStringLiteral("exception")).toObject()
                                          .value(QStringLiteral("values")).toArray().first().toObject();
        QCOMPARE(exception.value(QStringLiteral("value")).toString(),
                 QStringLiteral("\"~/a b.md\" could not be saved; %1x stays").arg(home));
        QCOMPARE(event.value(QStringLiteral("message")).toObject().value(QStringLiteral("formatted")).toString(),
                 QStringLiteral("It was ~/Documents"));
        // Frames go oldest first.
        const QJsonArray frames = exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
        QCOMPARE(frames.first().toObject().value(QStringLiteral("function")).toString(), QStringLiteral("~/build/marvolin+0x10"));
        QCOMPARE(frames.last().toObject().value(QStringLiteral("function")).toString(), QStringLiteral("save()"));
        QVERIFY(!body.contains((home + QLatin1Char('/')).toUtf8()));
    }

    // While the service cannot be reached, reports wait on disk (readable by
    // the user only) and go out at the next start; a report the service
    // refuses is not kept.
    void keepsReportsWhileOffline()
    {
        const QString folder = storage(QStringLiteral("reports2"));
        // A folder that was there before, open to others, is made private.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
        TestHttpServer server;
        int status = 503;
        int received = 0;
        server.route("POST", QStringLiteral("/api/3/envelope/"), [&](const TestHttpServer::Request &) {
            ++received;
            return TestHttpServer::text("", "text/plain", status);
        });
        const QString dsn = QStringLiteral("http://k@127.0.0.1:%1/3").arg(server.port());
        {
            SentryClient offline(dsn, folder);
            offline.options().save_before_sending = false;
            offline.SubmitException(QStringLiteral("E"), QStringLiteral("first"), QString());
            QVERIFY(offline.waitForPending(TestEnvironment::waitLimitMs));
            QCOMPARE(offline.storedReports().size(), 1);
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(offline.storedReports().first()).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0600u);
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
        }

        status = 200;
        SentryClient later(dsn, folder);
        QSignalSpy finished(&later, &SentryClient::deliveryFinished);
        later.SendOfflineExceptions();
        QVERIFY(later.waitForPending(TestEnvironment::waitLimitMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QVERIFY(later.storedReports().isEmpty());

        status = 400;
        later.SubmitException(QStringLiteral("E"), QStringLiteral("refused"), QString());
        QVERIFY(later.waitForPending(TestEnvironment::waitLimitMs));
        QVERIFY(later.storedReports().isEmpty());
        QCOMPARE(received, 3);
    }
};

MARVOLIN_TEST_MAIN(TestSentryClient)
#include "tst_sentryclient.moc"
