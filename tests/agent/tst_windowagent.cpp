#include "agent/agentdocument.h"
#include "agent/agentsettings.h"
#include "agent/chatviewer.h"
#include "agent/documentagent.h"
#include "agent/windowagent.h"
#include "document/openablefile.h"
#include "platform/menuhandlers.h"
#include "platform/settingsprovider.h"
#include "ui/foundation/coloredbutton.h"

#include "testenvironment.h"
#include "testhttpserver.h"

#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

namespace {

// Serves both the route on the test server and the endpoint stored in the settings; the two have
// to agree or requests miss the route.
const QString chatPath = QStringLiteral("/v1/chat/completions");

// A document as the agent window sees it.
class FakeDocument : public AgentDocument
{
public:
    // An empty name stands for an untitled document, which the window titles "Agent [New
    // Document]".
    explicit FakeDocument(const QString &name = QStringLiteral("notes.md")) : name(name) {}

    QString SourceCode() const override { return text; }
    void setSourceCode(const QString &replacement) override { text = replacement; }
    AgentConversation AgentHistory() const override { return conversation; }
    void setAgentHistory(AgentConversation history) override
    {
        // Keeps the pointer it is given, so tests can compare it with the agent's History() and
        // know that both hold the same conversation, not just equal text.
        conversation = std::move(history);
        ++handOvers;
    }
    QString fileName() const override { return name; }

    QString name;
    // The rows of updatesReplaceTheDocument_data that expect an untouched document repeat this
    // text as `kept`; change both together.
    QString text = QStringLiteral("# Notes\n\nSome text.");
    AgentConversation conversation;
    // Counts hand-overs, because handing over the same conversation again would not show in
    // `conversation`.
    int handOvers = 0;
};

// Wraps `content` in the smallest chat completion reply used here:
// {"choices":[{"message":{"role":"assistant","content":...}}]}. A delay keeps the request running
// long enough for a test to cancel it or close the window.
TestHttpServer::Response answer(const QString &content, int delayMs = 0)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    TestHttpServer::Response response = TestHttpServer::text(
        QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}}).toJson(),
        "application/json");
    response.delayMs = delayMs;
    return response;
}

// Flattens conversation records to "role:content", for example "user:First question". Content is
// cut to 40 characters to keep failure messages short, so expected texts must not be longer than
// that. Unlike the lines of chat(), there is no blank after the colon.
QStringList messagesOf(const QJsonArray &records)
{
    QStringList list;
    for (const QJsonValue &record : records)
        list << record.toObject().value(QLatin1String("role")).toString() + QLatin1Char(':')
                    + record.toObject().value(QLatin1String("content")).toString().left(40);
    return list;
}

} // namespace

// The agent window offscreen, with a fake document and a chat service on
// 127.0.0.1.
class TestWindowAgent : public QObject
{
    Q_OBJECT

    TestHttpServer *m_server = nullptr;
    // What the service answers to the next requests, in turn.
    QList<TestHttpServer::Response> m_answers;

    void store(const char *key, const QString &value) { SettingsProvider::instance()->setValue(QLatin1String(key), value); }

    void storeService(const QString &endpoint)
    {
        // Comes before the four values are stored, since removing the file afterwards would take
        // them along.
        QFile::remove(SettingsProvider::instance()->path());
        store(AgentSettings::keySetting, AgentSettings::protect(QLatin1String(AgentSettings::keyItem), QStringLiteral("sk-window")));
        // The item name given to protect() selects the password, so the endpoint must be protected
        // under endpointItem to be readable; unreadableEndpointSendsNothing uses the other item on
        // purpose.
        store(AgentSettings::endpointSetting, AgentSettings::protect(QLatin1String(AgentSettings::endpointItem), endpoint));
        store(AgentSettings::modelSetting, QStringLiteral("local-model"));
        store(AgentSettings::timeoutSetting, QStringLiteral("20"));
    }

    // Opens a window for `document` and waits until it shows its welcome and
    // can send.
    windowAgent *open(FakeDocument &document)
    {
        // Not deleted here: a window goes away after close(), which is why most callers hold it in
        // a QPointer that turns null by itself.
        auto *window = new windowAgent(&document);
        window->show();
        // Both conditions are needed: the button tells that the agent can send, the single chat
        // line that the page has loaded and shows its welcome. A window that starts with an
        // additional error line does not meet this and has to be opened by hand.
        const bool ready = TestEnvironment::waitFor([&]() { return window->cButtonSend()->isEnabled() && chat(window).size() == 1; }, TestEnvironment::waitLimitMs);
        // Null means the window did not become ready in time, so callers check the result before
        // they use it.
        return ready ? window : nullptr;
    }

    // The chat as "source: text" lines.
    static QStringList chat(windowAgent *window)
    {
        // The second CSS class of a container names the source (system, user, agent or error).
        // textContent drops the markup, so an answer of "It is a **short** note." reads "agent: It
        // is a short note."
        return window->history()->executeJavaScriptSync(QStringLiteral(
            "[...document.querySelectorAll('.message-container')].map(c => c.classList[1] + ': ' + c.querySelector('.message').textContent.trim())"),
            TestEnvironment::waitLimitMs).toStringList();
    }

    static void typeAndReturn(windowAgent *window, const QString &text)
    {
        // The text goes in first and Return follows as a key of its own, because Return sends the
        // prompt, or cancels when a request is running.
        QTest::keyClicks(window->prompt(), text);
        QTest::keyClick(window->prompt(), Qt::Key_Return);
    }

    static bool waitUntilReady(windowAgent *window)
    {
        // The button reads "Cancel" from the moment Return is handled until the request ends, so
        // waiting right after typeAndReturn does not succeed too early. The chat may still lag
        // behind; tests wait for its lines separately.
        return TestEnvironment::waitFor([window]() { return window->cButtonSend()->Text() == QLatin1String("Send"); });
    }

    QJsonArray lastRequestMessages() const
    {
        // Needs at least one recorded request, as last() must not be called on an empty list.
        return QJsonDocument::fromJson(m_server->requests().last().body).object().value(QLatin1String("messages")).toArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Owned by the test object through its parent, so one server lasts for the whole run and
        // its URL stays the same.
        m_server = new TestHttpServer(this);
        m_server->route("POST", chatPath, [this](const TestHttpServer::Request &) {
            // An empty queue still gets a valid answer, so a surplus request does not fail by
            // itself; tests that care count the requests.
            return m_answers.isEmpty() ? answer(QStringLiteral("(nothing more to say)")) : m_answers.takeFirst();
        });
    }

    void init()
    {
        // Qt Test calls init before every data row as well, so settings changed by one test, such
        // as the unreadable endpoint, are put right for the next.
        storeService(m_server->url(chatPath).toString());
        m_server->clearRequests();
        m_answers.clear();
    }

    void opens_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("title");
        QTest::newRow("saved document") << "notes.md" << "Agent [notes.md]";
        QTest::newRow("untitled document") << "" << "Agent [New Document]";
    }

    void opens()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, title);
        FakeDocument document(fileName);
        auto *window = new windowAgent(&document);
        // Until the agent is ready, Return and the button do nothing.
        QVERIFY(!window->cButtonSend()->isEnabled());
        // Key events go straight to the prompt widget, so this works before the window is shown.
        typeAndReturn(window, QStringLiteral("too early"));
        window->cButtonSend()->Press();
        QCOMPARE(window->prompt()->toPlainText(), QStringLiteral("too early"));

        window->show();
        QVERIFY(TestEnvironment::waitFor([&]() { return window->cButtonSend()->isEnabled() && chat(window).size() == 1; }, 30000));
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->labelTitle()->text(), title);
        // The parts fill the window exactly: the prompt is 393 wide, a gap of 1 follows, and the
        // button covers 394 to 474; both start at 345 and are 53 high, which gives 398.
        QCOMPARE(window->size(), QSize(474, 398));
        QCOMPARE(window->prompt()->geometry(), QRect(0, 345, 393, 53));
        QCOMPARE(window->cButtonSend()->geometry(), QRect(394, 345, 80, 53));
        QVERIFY(chat(window).first().startsWith(QLatin1String("system: Welcome to the Marvolin AI Agent window.")));
        QCOMPARE(window->agent()->APIKey, QStringLiteral("sk-window"));
        QCOMPARE(window->agent()->EndpointURL, m_server->url(chatPath).toString());
        QCOMPARE(window->agent()->ModelName, QStringLiteral("local-model"));
        QCOMPARE(window->agent()->Timeout, qint64(20));
        // Also shows that the Return and the button press made too early were dropped, not kept
        // and sent once the agent was ready.
        QVERIFY(m_server->requests().isEmpty());
        window->close();
    }

    // Copy and Select All of the Edit menu act on the chat while it has the focus.
    void editMenuActsOnTheChat()
    {
        FakeDocument document;
        QPointer<windowAgent> window = open(document);
        QVERIFY(window);
        window->activateWindow();
        window->history()->setFocus();
        // The keyboard focus may sit on an inner widget of the chat view, hence the check through
        // the window. The menu commands act on whatever has the focus, so they must wait for it.
        QVERIFY(TestEnvironment::waitFor([&]() { return window->isAncestorOf(QApplication::focusWidget()) && window->history()->hasFocus(); }));
        // Text left from before could otherwise satisfy the check below without any copying.
        QGuiApplication::clipboard()->clear();
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditSelectAll")));
        QVERIFY(MenuHandlers::dispatch(QStringLiteral("EditCopy")));
        QVERIFY(TestEnvironment::waitFor([]() { return QGuiApplication::clipboard()->text().contains(QLatin1String("Welcome to the Marvolin AI Agent window.")); }));
        window->close();
    }

    // An instruction goes with the document's current text; the answer shows,
    // and the conversation goes to the document.
    void answersShowInTheChat()
    {
        FakeDocument document;
        QPointer<windowAgent> window = open(document);
        QVERIFY(window);
        m_answers << answer(QStringLiteral("It is a **short** note."));
        // Changed after the window opened, so the request can only contain it if the text is read
        // at the time of sending.
        document.text = QStringLiteral("# Changed since the window opened");
        typeAndReturn(window, QStringLiteral("  Summarise it  "));
        // Checked without waiting: the button has to change while the key press is handled, which
        // waitUntilReady relies on.
        QCOMPARE(window->cButtonSend()->Text(), QStringLiteral("Cancel"));
        QVERIFY(window->cButtonSend()->Cancel());
        QVERIFY(window->prompt()->toPlainText().isEmpty());
        QVERIFY(waitUntilReady(window));

        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().headers.value("authorization"), QByteArray("Bearer sk-window"));
        const QString final = lastRequestMessages().last().toObject().value(QLatin1String("content")).toString();
        // The last message carries the document in a Markdown fence first and the instruction
        // after it, with the blanks around the typed text removed.
        QVERIFY(final.contains(QLatin1String("```markdown\n# Changed since the window opened\n```")));
        QVERIFY(final.endsWith(QLatin1String("INSTRUCTION: Summarise it")));
        QVERIFY(TestEnvironment::waitFor([&]() { return chat(window).size() == 3; }));
        QCOMPARE(chat(window).mid(1), QStringList({"user: Summarise it", "agent: It is a short note."}));
        QVERIFY(document.conversation);
        // The document holds the agent's own conversation object, which lets a later window
        // continue it.
        QCOMPARE(document.conversation, window->agent()->History());
        QVERIFY(window->cButtonSend()->Default());

        // Up recalls it, Down past the newest empties the prompt.
        QTest::keyClick(window->prompt(), Qt::Key_Up);
        QCOMPARE(window->prompt()->toPlainText(), QStringLiteral("Summarise it"));
        QTest::keyClick(window->prompt(), Qt::Key_Down);
        QTest::keyClick(window->prompt(), Qt::Key_Down);
        QCOMPARE(window->prompt()->toPlainText(), QString());
        window->close();
    }

    void updatesReplaceTheDocument_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said"); // the chat's line after the instruction
        const QString kept = QStringLiteral("# Notes\n\nSome text.");
        // The marker line makes the reply a rewrite, and only what stands inside the fence becomes
        // the document.
        QTest::newRow("rewritten") << "$$!UPDATECONTENT!$$\n```markdown\n# Better notes\n```" << "# Better notes"
                                   << "system: " + windowAgent::rewriteAppliedText();
        QTest::newRow("only white space") << "$$!UPDATECONTENT!$$\n```markdown\n   \n```" << kept
                                          << "error: The agent's rewrite of the document was empty. The document was left as it was.";
        // Needs QStringLiteral, which knows its length; a plain literal would end at the NUL when
        // converted to a QString.
        QTest::newRow("a NUL character") << QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n# A\u0000B\n```") << kept
                                         << "error: The agent's rewrite holds NUL characters, which no text file may hold. "
                                            "The document was left as it was.";
    }

    // A rewrite replaces the document and says so; one the program could not
    // open again once saved, or an empty one, leaves it and says why.
    void updatesReplaceTheDocument()
    {
        QFETCH(QString, reply);
        QFETCH(QString, text);
        QFETCH(QString, said);
        FakeDocument document;
        QPointer<windowAgent> window = open(document);
        QVERIFY(window);
        m_answers << answer(reply);
        typeAndReturn(window, QStringLiteral("Improve it"));
        QVERIFY(waitUntilReady(window));
        QCOMPARE(document.text, text);
        QVERIFY(TestEnvironment::waitFor([&]() { return chat(window).size() == 3; }));
        QCOMPARE(chat(window).mid(1), QStringList({"user: Improve it", said}));
        // Holds for the refused rewrites too: the exchange is handed over even when the text is
        // left alone.
        QCOMPARE(document.conversation, window->agent()->History());
        window->close();
    }

    // The rules of opening a file, for rewrites larger than any reply the
    // agent reads.
    void rewritesFollowTheRulesOfOpening_data()
    {
        QTest::addColumn<QString>("rewrite");
        QTest::addColumn<QString>("refusal");
        const qsizetype limit = qsizetype(OpenableFile::maximumSize);
        // One byte per character in UTF-8, so this is exactly the largest size accepted; an empty
        // refusal means the rewrite may be applied.
        QTest::newRow("at the limit") << QString(limit, QLatin1Char('a')) << "";
        // The character takes two bytes in UTF-8. With a limit of 10 MB this makes 5.5 million-odd
        // characters but 11.0 MB, so a check that counted characters would let it through.
        QTest::newRow("past the limit in UTF-8") << QString(limit / 2 + limit / 20, QChar(0x00E9))
                                                 << "The agent's rewrite is too large (11.0 MB); a document may hold up to 10.0 MB. "
                                                    "The document was left as it was.";
        QTest::newRow("blank") << " \n\t" << "The agent's rewrite of the document was empty. The document was left as it was.";
        QTest::newRow("ordinary") << "# Title\n\nText ✓" << "";
    }

    void rewritesFollowTheRulesOfOpening()
    {
        QFETCH(QString, rewrite);
        QFETCH(QString, refusal);
        QCOMPARE(windowAgent::rewriteRefusal(rewrite), refusal);
    }

    void promptKeys()
    {
        FakeDocument document;
        // Holds an answer but no instruction, so Up has nothing to recall although the
        // conversation is not empty.
        document.conversation = std::make_shared<QJsonArray>(QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                                                                                    {QStringLiteral("content"), QStringLiteral("An earlier answer")}}});
        QPointer<windowAgent> window = open(document);
        QVERIFY(window);
        // Blanks and line ends alone send nothing and stay.
        window->prompt()->setPlainText(QStringLiteral("  \n  "));
        QTest::keyClick(window->prompt(), Qt::Key_Return);
        window->cButtonSend()->Press();
        QCOMPARE(window->prompt()->toPlainText(), QStringLiteral("  \n  "));

        window->prompt()->setPlainText(QStringLiteral("line one"));
        // setPlainText leaves the cursor at the start, where the line break would land before
        // "line one".
        window->prompt()->moveCursor(QTextCursor::End);
        QTest::keyClick(window->prompt(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(window->prompt(), QStringLiteral("line two"));
        QCOMPARE(window->prompt()->toPlainText(), QStringLiteral("line one\nline two"));
        // Gives a request sent by mistake time to reach the server before the check that there is
        // none.
        QTest::qWait(200);
        QVERIFY(m_server->requests().isEmpty());
        QCOMPARE(chat(window).size(), 1);

        // Up and Down replace the whole prompt, also one of several lines; with
        // no instruction in the conversation they empty it.
        QTest::keyClick(window->prompt(), Qt::Key_Up);
        QCOMPARE(window->prompt()->toPlainText(), QString());
        window->close();
    }

    // Return while a request runs cancels it; what was typed meanwhile stays
    // and goes with the next Return.
    void returnWhileBusyCancels()
    {
        FakeDocument document;
        QPointer<windowAgent> window = open(document);
        QVERIFY(window);
        m_answers << answer(QStringLiteral("too late"), 3000) << answer(QStringLiteral("in time"));
        typeAndReturn(window, QStringLiteral("slow question"));
        // Cancelling before the server has the request could leave "too late" in the queue, and
        // the second question would then receive it.
        QVERIFY(TestEnvironment::waitFor([&]() { return m_server->requests().size() == 1; }));
        QTest::keyClicks(window->prompt(), QStringLiteral("next question"));
        QTest::keyClick(window->prompt(), Qt::Key_Return);
        QCOMPARE(window->cButtonSend()->Text(), QStringLiteral("Send"));
        QCOMPARE(window->prompt()->toPlainText(), QStringLiteral("next question"));
        // Three lines: the welcome, the question and the cancel notice. The next exchange adds two
        // more, which makes the five awaited below.
        QVERIFY(TestEnvironment::waitFor([&]() { return chat(window).size() == 3; }));
        QCOMPARE(chat(window).last(), QStringLiteral("system: [Request canceled]"));
        QCOMPARE(document.conversation, window->agent()->History());

        QTest::keyClick(window->prompt(), Qt::Key_Return);
        QVERIFY(TestEnvironment::waitFor([&]() { return chat(window).size() == 5; }));
        QCOMPARE(chat(window).last(), QStringLiteral("agent: in time"));
        QCOMPARE(messagesOf(*document.conversation).mid(document.conversation->size() - 2), QStringList({"user:next question", "assistant:in time"}));
        window->close();
    }

    // Every window of a document continues one conversation, and shows only
    // what was said in it.
    void windowsShareTheDocumentsConversation()
    {
        FakeDocument document;
        QPointer<windowAgent> first = open(document);
        QVERIFY(first);
        m_answers << answer(QStringLiteral("First answer"));
        typeAndReturn(first, QStringLiteral("First question"));
        QVERIFY(waitUntilReady(first));
        first->close();

        QPointer<windowAgent> second = open(document);
        QVERIFY(second);
        // The earlier exchange is part of the conversation but is not shown again; only the
        // welcome is.
        QCOMPARE(chat(second).size(), 1);
        QCOMPARE(second->agent()->History(), document.conversation);
        m_answers << answer(QStringLiteral("Second answer"));
        typeAndReturn(second, QStringLiteral("Second question"));
        QVERIFY(waitUntilReady(second));
        const QStringList sent = messagesOf(lastRequestMessages());
        QVERIFY2(sent.contains(QStringLiteral("user:First question")) && sent.contains(QStringLiteral("assistant:First answer")),
                 qPrintable(sent.join(QLatin1Char('|'))));
        // The conversation keeps the bare instruction, whereas the message sent to the service
        // also carries the document's text.
        QCOMPARE(messagesOf(*document.conversation).mid(document.conversation->size() - 2), QStringList({"user:Second question", "assistant:Second answer"}));
        second->close();
    }

    // Windows never outlive their document; one closed while it waits leaves
    // the document's conversation alone.
    void windowsCloseWithTheirDocument()
    {
        // On the heap so that the last step can destroy it while a window is still open.
        auto document = std::make_unique<FakeDocument>();
        QPointer<windowAgent> older = open(*document);
        QPointer<windowAgent> newer = open(*document);
        QVERIFY(older && newer);
        // Only announces the closing; the document itself lives on and is used for the windows
        // below.
        Q_EMIT document->Closing();
        QVERIFY(TestEnvironment::waitFor([&]() { return !older && !newer; }));

        QPointer<windowAgent> waiting = open(*document);
        QVERIFY(waiting);
        m_answers << answer(QStringLiteral("never shown"), 2000);
        typeAndReturn(waiting, QStringLiteral("question"));
        QVERIFY(TestEnvironment::waitFor([&]() { return m_server->requests().size() == 1; }));
        // Taken once the request is under way, so that only a hand-over caused by closing the
        // window would change the count.
        const int handOvers = document->handOvers;
        waiting->close();
        QVERIFY(TestEnvironment::waitFor([&]() { return !waiting; }));
        QCOMPARE(document->handOvers, handOvers);

        QPointer<windowAgent> orphan = open(*document);
        QVERIFY(orphan);
        // Destroys the document without the test emitting Closing() first; the window has to go
        // all the same.
        document.reset();
        QVERIFY(TestEnvironment::waitFor([&]() { return !orphan; }));
    }

    // An endpoint that cannot be read is not replaced by another address: the
    // user is told, and nothing is sent anywhere.
    void unreadableEndpointSendsNothing()
    {
        // Protected under the key's item but stored as the endpoint, so it does not decrypt when
        // the endpoint is read.
        store(AgentSettings::endpointSetting, AgentSettings::protect(QLatin1String(AgentSettings::keyItem), QStringLiteral("https://elsewhere.example/")));
        FakeDocument document;
        // Not made with open(), which waits for exactly one chat line; here the welcome is
        // followed by an error, which makes two.
        auto *window = new windowAgent(&document);
        window->show();
        QVERIFY(TestEnvironment::waitFor([&]() { return window->cButtonSend()->isEnabled() && chat(window).size() == 2; }, 30000));
        QVERIFY(chat(window).last().startsWith(QLatin1String("error: The chat service address stored in Settings cannot be used")));
        QVERIFY(window->agent()->EndpointURL.isEmpty());
        typeAndReturn(window, QStringLiteral("Hello?"));
        QVERIFY(waitUntilReady(window));
        // The question and its error join the two lines already there. The failed attempt also
        // ends with the button back at "Send", so the window stays usable.
        QVERIFY(TestEnvironment::waitFor([&]() { return chat(window).size() == 4; }));
        QCOMPARE(chat(window).last(), QStringLiteral("error: Connection error: No chat service address is set."));
        QVERIFY(m_server->requests().isEmpty());
        window->close();
    }
};

MARVOLIN_TEST_MAIN(TestWindowAgent)
#include "tst_windowagent.moc"
