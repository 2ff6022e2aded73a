/*
 * Throws from timers, queued calls and deferred calls and checks what the one handler set through
 * UnhandledExceptions is told. init() installs a handler that appends to m_errors, the tests run
 * the event loop until the list has filled, and cleanup() takes the handler away. Another test
 * answers dialogs from code, and the last runs this same program as a child process to see how it
 * ends without a handler.
 */
#include "platform/deferredcall.h"
#include "platform/dialogs.h"
#include "platform/guardedapplication.h"
#include "platform/runtimeexception.h"
#include "platform/unhandledexceptions.h"

#include "testenvironment.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

// Named and kept out of line, so that the error's stack can name it.
Q_DECL_EXPORT Q_NEVER_INLINE void raiseForTheStack()
{
    throw RuntimeException(QStringLiteral("from a timer"), 7);
}

// Exceptions escaping slots, timers and deferred calls reach the one handler.
class TestUnhandled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_errors.clear();
        UnhandledExceptions::setHandler([this](const UnhandledError &error) { m_errors << error; });
    }

    // The handler captures this, so it must be gone before main() destroys the test object; Qt
    // Test calls cleanup() after a failed test too.
    void cleanup() { UnhandledExceptions::setHandler({}); }

    void queuedSlotAndTimer()
    {
        QObject sender;
        // The count belongs to the process and is not reset between tests, so the test measures
        // from its present value.
        const int before = UnhandledExceptions::reportedCount();
        QCOMPARE(UnhandledExceptions::exitStatus(0), before > 0 ? 1 : 0);
        // The checks below go by index, so the timer's error has to arrive first. sender is the
        // context of both calls and must live until they have run.
        QTimer::singleShot(0, &sender, []() { raiseForTheStack(); });
        QMetaObject::invokeMethod(&sender, []() { throw std::logic_error("from a queued call"); }, Qt::QueuedConnection);
        QVERIFY(TestEnvironment::waitFor([this]() { return m_errors.size() == 2; }));
        QCOMPARE(m_errors.at(0).message, QStringLiteral("from a timer"));
        QCOMPARE(m_errors.at(0).errorNumber, 7);
        QCOMPARE(m_errors.at(0).typeName, QStringLiteral("RuntimeException"));
        QCOMPARE(m_errors.at(1).message, QStringLiteral("from a queued call"));
        // The stack of our own error starts where it was raised; another
        // error's stack shows where it was caught.
        QVERIFY2(m_errors.at(0).stack.value(0).contains(QLatin1String("raiseForTheStack")), qPrintable(m_errors.at(0).stack.join('\n')));
        QVERIFY(!m_errors.at(1).stack.isEmpty());
        // Once an error was reported, the process never ends with 0.
        QCOMPARE(UnhandledExceptions::reportedCount(), before + 2);
        QCOMPARE(UnhandledExceptions::exitStatus(0), 1);
        QCOMPARE(UnhandledExceptions::exitStatus(3), 3);
    }

    void deferredCall()
    {
        bool ran = false;
        {
            QObject gone;
            deferCall(&gone, 0, [&ran]() { ran = true; });
        }
        QObject context;
        // The delay of 10 ms lets the call with delay 0 come due first: had the end of its context
        // not cancelled it, ran would be true by the time this error arrives.
        deferCall(&context, 10, []() { throw RuntimeException(QStringLiteral("deferred"), 3); });
        QVERIFY(TestEnvironment::waitFor([this]() { return !m_errors.isEmpty(); }));
        QCOMPARE(m_errors.first().message, QStringLiteral("deferred"));
        QVERIFY(!ran); // its context went away first
    }

    void dialogResponderAnswers()
    {
        QList<Dialogs::Message> seen;
        Dialogs::setResponder({[&seen](const Dialogs::Message &m) { seen << m; return Dialogs::Button::Alternate; },
                               {}, [](const Dialogs::FileRequest &r) { return QStringLiteral("/x/") + r.suggestedName; }, {}});
        Dialogs::Message message;
        message.title = QStringLiteral("Save Changes");
        QCOMPARE(Dialogs::showMessage(message), Dialogs::Button::Alternate);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("Save Changes"));
        QCOMPARE(Dialogs::chooseFileToSave({QStringLiteral("Save PDF"), {}, QStringLiteral("file.pdf"), {}}),
                 QStringLiteral("/x/file.pdf"));
        Dialogs::clearResponder();
    }

    // Without a handler of the application's, an unhandled error ends the
    // process with the error's number, never with 0.
    void defaultHandlerEndsWithErrorStatus()
    {
        if (qEnvironmentVariableIsSet("MARVOLIN_CRASH_CHILD")) {
            // init() has set the recording handler in the child as well; with it in place the
            // default ending would not be seen.
            UnhandledExceptions::setHandler({});
            QTimer::singleShot(0, []() { throw RuntimeException(QStringLiteral("boom"), 42); });
            QTest::qWait(TestEnvironment::waitLimitMs);
            QFAIL("the process should have ended");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MARVOLIN_CRASH_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Naming the one test function keeps the child from running the others.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("defaultHandlerEndsWithErrorStatus")});
        QVERIFY(child.waitForFinished(TestEnvironment::waitLimitMs));
        // A child that got as far as QFAIL would end with 1, the number of failed tests, so 42
        // shows that the error's own number was used.
        QCOMPARE(child.exitCode(), 42);
        QVERIFY(child.readAllStandardError().contains("boom"));
    }

private:
    QList<UnhandledError> m_errors;
};

int main(int argc, char **argv)
{
    TestEnvironment::prepare();
    // The inner block destroys the test and the application before cleanUp() runs; status stands
    // outside it to be returned afterwards.
    int status = 0;
    {
        GuardedApplication app(argc, argv);
        TestUnhandled test;
        status = QTest::qExec(&test, argc, argv);
    }
    TestEnvironment::cleanUp();
    return status;
}

#include "tst_unhandled.moc"
