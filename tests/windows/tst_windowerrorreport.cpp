#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/sentryclient.h"
#include "ui/foundation/coloredbutton.h"
#include "windows/windowerrorreport.h"

#include "testenvironment.h"
#include "testhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace {

UnhandledError sampleError(int errorNumber)
{
    UnhandledError error;
    error.typeName = QStringLiteral("RuntimeException");
    error.message = QStringLiteral("The Home document could not be written.");
    error.errorNumber = errorNumber;
    error.stack = QStringList{QStringLiteral("App::rebuildHome()"), QStringLiteral("App::Opening(QStringList const&)")};
    return error;
}

// The event payload of an envelope the service received.
QJsonObject payloadOf(const QByteArray &envelope)
{
    return QJsonDocument::fromJson(envelope.split('\n').value(2)).object();
}

} // namespace

class TestWindowErrorReport : public QObject
{
    Q_OBJECT

private:
    QList<Dialogs::Message> m_messages;

private Q_SLOTS:
    void init()
    {
        m_messages.clear();
        Dialogs::setResponder({[this](const Dialogs::Message &message) {
                                   m_messages << message;
                                   return Dialogs::Button::Action;
                               },
                               {}, {}, {}, {}});
    }

    void cleanup()
    {
        Dialogs::clearResponder();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window shows at once with the apology, an empty note and the
    // error's stack, one routine per line and nothing else.
    void showsTheStack()
    {
        const UnhandledError error = sampleError(3);
        QPointer<windowErrorReport> window = new windowErrorReport(error, nullptr);
        QVERIFY(window->isVisible());
        QCOMPARE(window->size(), QSize(600, 412));
        QCOMPARE(window->textStack()->toPlainText(), QStringLiteral("App::rebuildHome()\nApp::Opening(QStringList const&)"));
        QVERIFY(window->textStack()->isReadOnly());
        QVERIFY(window->textMessage()->toPlainText().isEmpty());
        QCOMPARE(window->buttonSubmit()->Text(), QStringLiteral("Send"));
        QVERIFY(window->buttonSubmit()->Default());
        QCOMPARE(window->buttonCancel()->Text(), QStringLiteral("Cancel"));
        QVERIFY(window->buttonCancel()->Cancel());

        UnhandledError bare = error;
        bare.stack.clear();
        QPointer<windowErrorReport> second = new windowErrorReport(bare, nullptr);
        QVERIFY(second->textStack()->toPlainText().isEmpty());
        QVERIFY(window->isVisible()); // one window per error

        // Closing either window ends the program with the error's number.
        QTimer::singleShot(0, second, &QWidget::close);
        QCOMPARE(QCoreApplication::exec(), 3);
        QTimer::singleShot(0, window, &QWidget::close);
        QCOMPARE(QCoreApplication::exec(), 3);
        QCOMPARE(m_messages.size(), 2);
    }

    // Send (the button or Return) submits the error with the note and the
    // end of the run, both kept on disk until delivered; Cancel (the button
    // or Escape) sends nothing. Every way out says the program will exit and
    // ends it with the error's status, which is never 0.
    void sendOrCancelThenExit_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("errorNumber");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<int>("status");
        QTest::newRow("Send") << "send" << 5 << true << 5;
        QTest::newRow("Return") << "return" << 0 << true << 1;
        QTest::newRow("Cancel") << "cancel" << 256 << false << 1;
        QTest::newRow("Escape") << "escape" << 7 << false << 7;
    }

    void sendOrCancelThenExit()
    {
        QFETCH(QString, how);
        QFETCH(int, errorNumber);
        QFETCH(bool, sends);
        QFETCH(int, status);

        TestHttpServer server;
        QList<QByteArray> received;
        server.route("POST", QStringLiteral("/api/9/envelope/"), [&received](const TestHttpServer::Request &request) {
            received << request.body;
            return TestHttpServer::text("{}", "application/json");
        });
        const QString storage = QDir(TestEnvironment::home()).filePath(QStringLiteral("reports-") + how);
        SentryClient client(QStringLiteral("http://key@127.0.0.1:%1/9").arg(server.port()), storage);
        client.options().save_before_sending = false;

        auto *window = new windowErrorReport(sampleError(errorNumber), &client);
        QTest::keyClicks(window->textMessage(), QStringLiteral("I pressed Save"));
        QTimer::singleShot(0, window, [window, how]() {
            if (how == QLatin1String("send"))
                window->buttonSubmit()->Press();
            else if (how == QLatin1String("cancel"))
                window->buttonCancel()->Press();
            else
                QTest::keyClick(window, how == QLatin1String("return") ? Qt::Key_Return : Qt::Key_Escape);
        });
        QCOMPARE(QCoreApplication::exec(), status);

        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().message, QStringLiteral("The application will now exit.\nPlease restart the application to continue."));
        QVERIFY(!client.options().save_before_sending);
        if (!sends) {
            QVERIFY(received.isEmpty());
            return;
        }
        QVERIFY(TestEnvironment::waitFor([&client]() { return client.pendingCount() == 0; }));
        QCOMPARE(received.size(), 2);
        const QJsonObject event = payloadOf(received.at(0));
        QCOMPARE(event.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
        QCOMPARE(event.value(QStringLiteral("message")).toObject().value(QStringLiteral("formatted")).toString(),
                 QStringLiteral("I pressed Save"));
        const QJsonObject exception = event.value(QStringLiteral("exception")).toObject().value(QStringLiteral("values")).toArray().first().toObject();
        QCOMPARE(exception.value(QStringLiteral("value")).toString(), QStringLiteral("The Home document could not be written."));
        const QJsonArray frames = exception.value(QStringLiteral("stacktrace")).toObject().value(QStringLiteral("frames")).toArray();
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.last().toObject().value(QStringLiteral("function")).toString(), QStringLiteral("App::rebuildHome()"));
        QCOMPARE(payloadOf(received.at(1)).value(QStringLiteral("status")).toString(), QStringLiteral("abnormal"));
        QVERIFY(client.storedReports().isEmpty());
    }

    // Every error that nothing handled gets a window of its own.
    void eachUnhandledErrorOpensAWindow()
    {
        App app;
        app.UnhandledException(sampleError(2));
        app.UnhandledException(sampleError(2));
        QList<windowErrorReport *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<windowErrorReport *>(widget); window && window->isVisible())
                windows << window;
        }
        QCOMPARE(windows.size(), 2);
        QTimer::singleShot(0, windows.first(), &QWidget::close);
        QCOMPARE(QCoreApplication::exec(), 2);
        windows.last()->hide();
        windows.last()->deleteLater();
    }
};

MARVOLIN_TEST_MAIN(TestWindowErrorReport)
#include "tst_windowerrorreport.moc"
