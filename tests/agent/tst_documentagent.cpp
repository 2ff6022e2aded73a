/*
 * Runs a DocumentAgent against local HTTP servers and checks both ends of the exchange: the
 * request that arrives, and the signals and history that follow. A test sets up a route, connects
 * an Outcomes to the agent, sends an instruction and lets the event loop run until a signal is
 * recorded. A finished request leaves the agent inactive with no pending instruction. The
 * instruction joins the history when it is sent and the answer only when it is accepted, so a
 * fresh agent ends with two records after success and one after failure. Agents and servers are
 * local to a test function, so no state carries over.
 */
#include "agent/chatprotocol.h"
#include "agent/documentagent.h"

#include "testenvironment.h"
#include "testhttpserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

// Serves both as the servers' route and as the path of the agents' address; a request reaches its
// handler only if the two agree.
const QString chatPath = QStringLiteral("/v1/chat/completions");

// Wraps the content as choices[0].message.content, the place the agent reads it from. Going
// through QJsonDocument takes care of escaping, so the content may hold newlines and quotes.
TestHttpServer::Response answer(const QString &content)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    const QJsonObject reply{{QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}};
    return TestHttpServer::text(QJsonDocument(reply).toJson(), "application/json");
}

// Every signal of an agent, in the order raised.
struct Outcomes
{
    // Connect before the outcome can arrive, since earlier signals are not recorded. The lambdas
    // hold "this", so the object must stay where it was built as long as the agent may raise
    // signals.
    explicit Outcomes(DocumentAgent &agent)
    {
        QObject::connect(&agent, &DocumentAgent::ResponseReceived, [this](DocumentAgent::ActionTypes action, const QString &content) {
            // The prefix tells which signal came, so comparing one string list checks kind, text,
            // order and number together.
            seen << (action == DocumentAgent::ActionTypes::UpdateContent ? QStringLiteral("update: ") : QStringLiteral("reply: ")) + content;
        });
        QObject::connect(&agent, &DocumentAgent::ErrorEncountered, [this](const QString &message) { seen << QStringLiteral("error: ") + message; });
        QObject::connect(&agent, &DocumentAgent::RequestCanceled, [this]() { seen << QStringLiteral("canceled"); });
        QObject::connect(&agent, &DocumentAgent::InitComplete, [this]() { seen << QStringLiteral("init complete"); });
    }
    // Returns at the first signal and so cannot show that no second one follows. Tests that need
    // exactly one pause a little longer and then compare the whole list.
    bool waitForOne(int timeoutMs = TestEnvironment::waitLimitMs) { return TestEnvironment::waitFor([this]() { return !seen.isEmpty(); }, timeoutMs); }
    QStringList seen;
};

// Turns a record into "role:content", such as "user:Hello", so a history compares as a string list
// with a readable failure message. A missing member reads as an empty string.
QStringList roles(const QJsonArray &history)
{
    QStringList list;
    for (const QJsonValue &record : history)
        list << record.toObject().value(QLatin1String("role")).toString() + QLatin1Char(':')
                    + record.toObject().value(QLatin1String("content")).toString();
    return list;
}

} // namespace

// The chat client against a small chat-completions service on 127.0.0.1.
class TestDocumentAgent : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentAgent> agentFor(const TestHttpServer &server, const QString &key = QStringLiteral("sk-test"))
    {
        // The address holds the server's port, so the server has to exist before the agent.
        // requestIsExact finds the model and prompt given here again in the request body, so a
        // change here must be made there too.
        return std::make_unique<DocumentAgent>(key, server.url(chatPath).toString(), QStringLiteral("test-model"), QStringLiteral("Be brief."));
    }

private Q_SLOTS:
    // The first request of a window's agent goes out before any address is
    // known; its outcome only says the agent is ready.
    void initPacket()
    {
        // The default constructor starts the request itself: it is active before anything is sent
        // from here. Connecting Outcomes afterwards is still in time, because the outcome arrives
        // through the event loop.
        DocumentAgent agent;
        QVERIFY(agent.isInitPacket());
        QVERIFY(agent.IsRequestActive());
        QCOMPARE(agent.SystemPrompt, ChatProtocol::systemPrompt());
        // The prompt is recorded under the role "user". It is still the one record at the end, so
        // the outcome of this request adds nothing to the history.
        QCOMPARE(roles(*agent.History()), QStringList{QStringLiteral("user:") + ChatProtocol::systemPrompt()});
        Outcomes outcomes(agent);
        QVERIFY(outcomes.waitForOne());
        // Leaves time for a second signal, such as an error after the completion, before the whole
        // list is compared.
        QTest::qWait(50);
        QCOMPARE(outcomes.seen, QStringList{"init complete"});
        QVERIFY(!agent.IsRequestActive());
        QCOMPARE(agent.History()->size(), 1);
    }

    // Headers, member order, messages and the system prompt, exactly.
    void requestIsExact()
    {
        TestHttpServer server;
        server.route("POST", chatPath, [](const TestHttpServer::Request &) { return answer(QStringLiteral("Sure.")); });
        // The blanks and the newline around the key must be gone when it reaches the Authorization
        // header; the check below expects the bare key.
        auto agent = agentFor(server, QStringLiteral("  sk-test\n"));
        // History() points at the agent's own array, so records appended here go out with the next
        // request.
        agent->History()->append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("Hello")}});
        agent->History()->append(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), QStringLiteral("Hi")}});
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("Fix it"), QStringLiteral("# Doc"));
        // Holds as soon as the call returns, long before a reply; it is empty again once the
        // outcome is in.
        QCOMPARE(agent->PendingUserInstruction(), QStringLiteral("Fix it"));
        QVERIFY(outcomes.waitForOne());

        QCOMPARE(server.requests().size(), 1);
        const TestHttpServer::Request request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test"));
        // Compared as text, since parsing would lose the member order: QJsonObject sorts its keys
        // and would put "messages" before "model". The instruction goes out twice, bare as the
        // newest history record and again in a closing message with the prompt and the document.
        QCOMPARE(QString::fromUtf8(request.body),
                 QString::fromUtf8("{\"model\":\"test-model\",\"messages\":[{\"role\":\"system\",\"content\":\"Be brief.\"},"
                                   "{\"role\":\"user\",\"content\":\"Hello\"},{\"role\":\"assistant\",\"content\":\"Hi\"},"
                                   "{\"role\":\"user\",\"content\":\"Fix it\"},"
                                   "{\"role\":\"user\",\"content\":\"SYSTEM PROMPT: Be brief.\\nCURRENT LATEST DOCUMENT CONTENT:\\n"
                                   "```markdown\\n# Doc\\n```\\n\\nINSTRUCTION: Fix it\"}]}"));

        QCOMPARE(outcomes.seen, QStringList{"reply: Sure."});
        // The closing message with the document is not kept. The history gains the bare
        // instruction and the answer, so a long document is not sent again with later requests.
        QCOMPARE(roles(*agent->History()), QStringList({"user:Hello", "assistant:Hi", "user:Fix it", "assistant:Sure."}));
        QVERIFY(agent->PendingUserInstruction().isEmpty());
        QVERIFY(!agent->IsRequestActive());
    }

    // A full history loses its oldest record before the instruction joins it.
    void historyIsPrunedBeforeSending()
    {
        TestHttpServer server;
        server.route("POST", chatPath, [](const TestHttpServer::Request &) { return answer(QStringLiteral("ok")); });
        auto agent = agentFor(server);
        // Records named "0" to "16". At this size one has to go: "0" is dropped, sixteen remain,
        // and "next" makes it seventeen again.
        for (int i = 0; i < 17; ++i)
            agent->History()->append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QString::number(i)}});
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("next"), QString());
        QVERIFY(outcomes.waitForOne());
        const QJsonArray messages = QJsonDocument::fromJson(server.requests().first().body).object().value(QLatin1String("messages")).toArray();
        // The system prompt, seventeen history records and the closing message make 19. Index 0 is
        // the prompt, so index 1 is the oldest record left, "1", and index 17 the newest, "next".
        QCOMPARE(messages.size(), 1 + 17 + 1);
        QCOMPARE(messages.at(1).toObject().value(QLatin1String("content")).toString(), QStringLiteral("1"));
        QCOMPARE(messages.at(17).toObject().value(QLatin1String("content")).toString(), QStringLiteral("next"));
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("answered"); // the reply joins the history

        // The title, heading and paragraph have to come out as words, while the contents of style
        // and script are dropped. "503" appears twice in the expected text, once from the status
        // and once from the title.
        const QByteArray page = "<html><head><title>503 Service Unavailable</title><style>body{color:red}</style></head>"
                                "<body><h1>Model overloaded</h1><script>x()</script><p>Try again later.</p></body></html>";
        // The marker line makes this an update, and neither it nor the Markdown fence is part of
        // the content: "# New" is what remains.
        QTest::newRow("update") << 200 << answer(QStringLiteral("$$!UPDATECONTENT!$$\n```markdown\n# New\n```")).body << "update: # New" << true;
        QTest::newRow("401 says why, key masked") << 401 << QByteArray("{\"error\":{\"message\":\"Incorrect API key sk-test\"}}")
                                                  << "error: Server returned HTTP 401: Incorrect API key [key]" << false;
        // The reason may be a plain string under "error", as here, or sit in its "message" member,
        // as in the row above.
        QTest::newRow("429 says why") << 429 << QByteArray("{\"error\":\"Rate limit reached\"}")
                                      << "error: Server returned HTTP 429: Rate limit reached" << false;
        QTest::newRow("503 page in words") << 503 << page
                                           << "error: Server returned HTTP 503: 503 Service Unavailable Model overloaded Try again later." << false;
        // A body of blanks counts as empty, so no colon follows the status.
        QTest::newRow("500 saying nothing") << 500 << QByteArray(" \n") << "error: Server returned HTTP 500" << false;
        // An "error" member makes a reply a failure even with status 200. The message then begins
        // with "API Error" and names no status.
        QTest::newRow("API error echoing the key") << 200 << QByteArray("{\"error\":{\"message\":\"Incorrect API key provided: Bearer sk-test.\"}}")
                                                   << "error: API Error: Incorrect API key provided: Bearer [key]." << false;
        // The key is masked in accepted answers as well, not just in error texts.
        QTest::newRow("answer echoing the key") << 200 << answer(QStringLiteral("You sent sk-test.")).body << "reply: You sent [key]." << true;
        // Valid JSON without choices gets a message of its own, apart from the next row's text
        // that does not parse at all.
        QTest::newRow("wrong shape") << 200 << QByteArray("{\"id\":\"x\"}") << "error: The server's reply holds no answer." << false;
        QTest::newRow("not JSON") << 200 << QByteArray("Bad Gateway") << "error: Error parsing server JSON response." << false;
    }

    // Every reply ends the request with exactly one signal.
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(bool, answered);
        TestHttpServer server;
        // The handler captures by reference and runs while the waits below turn the event loop, so
        // body and status must live until the function ends.
        server.route("POST", chatPath, [&](const TestHttpServer::Request &) { return TestHttpServer::text(body, "application/json", status); });
        auto agent = agentFor(server);
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("Do it"), QStringLiteral("text"));
        QVERIFY(outcomes.waitForOne());
        // A second signal would come in this pause and show as an extra entry in the list.
        QTest::qWait(50);
        QCOMPARE(outcomes.seen, QStringList{outcome});
        // Two records are the instruction and its answer. After a failure the instruction stays,
        // alone.
        QCOMPARE(agent->History()->size(), answered ? 2 : 1);
        // A failed request reads as Reply, so the action alone does not tell an answer from an
        // error.
        QCOMPARE(agent->ActionType(), outcome.startsWith(QLatin1String("update")) ? DocumentAgent::ActionTypes::UpdateContent
                                                                                    : DocumentAgent::ActionTypes::Reply);
        QVERIFY(!agent->IsRequestActive());
        QVERIFY(agent->PendingUserInstruction().isEmpty());
    }

    void largeReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<QString>("outcome"); // its start
        QTest::newRow("3 MB answer, read whole") << 200 << 3 << "reply: xxxx";
        QTest::newRow("12 MB answer, cut off") << 200 << 12 << "error: The reply was too large.";
        QTest::newRow("12 MB refusal, its first words") << 500 << 12 << "error: Server returned HTTP 500: xxxx";
    }

    // A reply is read up to a few megabytes: a larger one is cut off and
    // reported, and nothing of it joins the history.
    void largeReplies()
    {
        QFETCH(int, status);
        QFETCH(int, megabytes);
        QFETCH(QString, outcome);
        TestHttpServer server;
        // Counts the filler letters: 3 megabytes give 3145728. The JSON around them makes the body
        // slightly larger.
        const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
        // With status 200 the body must be a well-formed answer, so that size is the one thing
        // that can fail it; a refusal is plain text, quoted by its beginning. Built once here, not
        // in the handler.
        const TestHttpServer::Response response = status == 200 ? answer(QString(size, QLatin1Char('x')))
                                                                : TestHttpServer::text(QByteArray(size, 'x'), "text/plain", status);
        server.route("POST", chatPath, [&](const TestHttpServer::Request &) { return response; });
        auto agent = agentFor(server);
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("Go"), QString());
        QVERIFY(outcomes.waitForOne(TestEnvironment::waitLimitMs));
        QCOMPARE(outcomes.seen.size(), 1);
        // Prints the first 100 characters, because a whole message may run to megabytes.
        QVERIFY2(outcomes.seen.first().startsWith(outcome), qPrintable(outcomes.seen.first().left(100)));
        const bool answered = outcome.startsWith(QLatin1String("reply"));
        // An accepted answer must be complete: the 7 characters of "reply: " plus 3145728 letters
        // make 3145735. Error texts must stay under 400 characters, even when 12 megabytes came
        // in.
        if (answered)
            QCOMPARE(outcomes.seen.first().size(), QStringLiteral("reply: ").size() + size);
        else
            QVERIFY(outcomes.seen.first().size() < 400);
        QCOMPARE(agent->History()->size(), answered ? 2 : 1);
        QVERIFY(!agent->IsRequestActive());
        QVERIFY(agent->PendingUserInstruction().isEmpty());
    }

    // The endpoint's user and password, echoed by the server, are masked too.
    void endpointCredentialsAreMasked()
    {
        TestHttpServer server;
        server.route("POST", chatPath, [](const TestHttpServer::Request &) {
            return TestHttpServer::text("Forbidden for alice:s3cret-pass at /v1/chat/completions?api-key=topsecret1", "text/plain", 403);
        });
        // The user and password go into the authority part and a key into the query.
        // QUrl::toString() keeps the password by default, so the agent receives them all as part
        // of its address.
        QUrl endpoint = server.url(chatPath);
        endpoint.setUserName(QStringLiteral("alice"));
        endpoint.setPassword(QStringLiteral("s3cret-pass"));
        endpoint.setQuery(QStringLiteral("api-key=topsecret1"));
        DocumentAgent agent(QStringLiteral("sk-test"), endpoint.toString(), QStringLiteral("m"), QString());
        Outcomes outcomes(agent);
        agent.SendInstructionAsync(QStringLiteral("Go"), QString());
        QVERIFY(outcomes.waitForOne());
        // User and password together become one [credentials]. In the query the value alone is
        // replaced, so the parameter's name stays readable.
        QCOMPARE(outcomes.seen, QStringList{"error: Server returned HTTP 403: Forbidden for [credentials] at /v1/chat/completions?api-key=[secret]"});
    }

    // A redirect comes back as its status: the key never goes to the other host.
    void redirectIsNotFollowed()
    {
        TestHttpServer server;
        TestHttpServer elsewhere;
        server.route("POST", chatPath, [&](const TestHttpServer::Request &) {
            // Status 307 asks for the same method and body at the new address, so a client that
            // followed it would repeat the whole POST at the second server, document included.
            TestHttpServer::Response response = TestHttpServer::text("", "text/plain", 307);
            response.headers.append({"Location", elsewhere.url(chatPath).toEncoded()});
            return response;
        });
        auto agent = agentFor(server);
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("Go"), QString());
        QVERIFY(outcomes.waitForOne());
        // Gives a followed redirect time to reach the second server before its request list is
        // checked.
        QTest::qWait(100);
        QCOMPARE(outcomes.seen, QStringList{"error: Server returned HTTP 307"});
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void failuresToConnect_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("no address") << "" << "error: Connection error: No chat service address is set.";
        QTest::newRow("not a web address") << "file:///etc/passwd" << "error: Connection error: The chat service address is not an http or https address.";
        // "closed" is no address but a mark: the test replaces it with the address of a port
        // nobody listens on, which is known only at run time.
        QTest::newRow("nobody listening") << "closed" << "error: Connection error: Connection refused";
    }

    void failuresToConnect()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, outcome);
        if (endpoint == QLatin1String("closed")) {
            // A port that was free a moment ago.
            QTcpServer probe;
            // Without a port given, listen() lets the system pick a free one.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            // Built before close(), because serverPort() gives 0 once the server no longer
            // listens.
            endpoint = QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(probe.serverPort());
            probe.close();
        }
        DocumentAgent agent(QStringLiteral("sk-test"), endpoint, QStringLiteral("m"), QString());
        Outcomes outcomes(agent);
        agent.SendInstructionAsync(QStringLiteral("Go"), QString());
        // The outcome comes after the call has returned.
        QVERIFY(outcomes.seen.isEmpty());
        QVERIFY(outcomes.waitForOne());
        QCOMPARE(outcomes.seen, QStringList{outcome});
        QVERIFY(!agent.IsRequestActive());
    }

    void timeOut()
    {
        TestHttpServer server;
        server.route("POST", chatPath, [](const TestHttpServer::Request &) {
            TestHttpServer::Response response;
            // The server takes the request and leaves it unanswered, so the agent's own time limit
            // has to end it.
            response.noAnswer = true;
            return response;
        });
        auto agent = agentFor(server);
        // Counted in seconds, as the expected message shows, and set before sending so that it
        // applies to this request.
        agent->Timeout = 1;
        Outcomes outcomes(*agent);
        QElapsedTimer clock;
        clock.start();
        agent->SendInstructionAsync(QStringLiteral("Go"), QString());
        QVERIFY(outcomes.waitForOne());
        // Shows that the limit ended the request and not an early failure. The 100 ms below a full
        // second leave room for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(outcomes.seen, QStringList{"error: Connection error: The service did not answer within 1 second."});
        QVERIFY(!agent->IsRequestActive());
    }

    // One request at a time; a cancel ends it at once, and nothing of it
    // arrives later.
    void oneRequestAtATimeAndCancel()
    {
        TestHttpServer server;
        server.route("POST", chatPath, [](const TestHttpServer::Request &) {
            TestHttpServer::Response response = answer(QStringLiteral("late"));
            // Keeps the request open long enough for the second call and the cancel to meet it.
            response.delayMs = 300;
            return response;
        });
        auto agent = agentFor(server);
        Outcomes outcomes(*agent);
        agent->SendInstructionAsync(QStringLiteral("first"), QString());
        // Dropped while the first is open: it raises no signal, sends nothing and leaves no record
        // in the history.
        agent->SendInstructionAsync(QStringLiteral("second"), QString());
        QVERIFY(TestEnvironment::waitFor([&]() { return server.requests().size() == 1; }));
        QCOMPARE(roles(*agent->History()), QStringList{"user:first"});

        agent->CancelRequest();
        // Checked without a wait, because the signal is raised before CancelRequest() returns,
        // unlike the other outcomes.
        QCOMPARE(outcomes.seen, QStringList{"canceled"});
        QVERIFY(!agent->IsRequestActive());
        QVERIFY(agent->PendingUserInstruction().isEmpty());
        // With no request open this does nothing; the list below still holds a single "canceled".
        agent->CancelRequest();
        // Twice the server's delay, so the canceled answer would have arrived by now.
        QTest::qWait(600);
        QCOMPARE(outcomes.seen, QStringList{"canceled"});
        // Canceling does not take the instruction back out of the history.
        QCOMPARE(roles(*agent->History()), QStringList{"user:first"});

        agent->SendInstructionAsync(QStringLiteral("again"), QString());
        // Waits for two entries because "canceled" is still in the list; waitForOne() would return
        // at once.
        QVERIFY(TestEnvironment::waitFor([&]() { return outcomes.seen.size() == 2; }));
        QCOMPARE(outcomes.seen.last(), QStringLiteral("reply: late"));
        // These are "first" and "again", so "second" was not merely put off until the agent was
        // free.
        QCOMPARE(server.requests().size(), 2);
    }
};

MARVOLIN_TEST_MAIN(TestDocumentAgent)
#include "tst_documentagent.moc"
