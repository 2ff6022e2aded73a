#include "agent/chatprotocol.h"

#include "testenvironment.h"

#include <QJsonObject>
#include <QtTest>

namespace {

QByteArray answer(const QString &content)
{
    QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The request text and what a service's reply means, without a connection.
class TestChatProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The member order is fixed, and every text travels as a JSON string.
    void requestBodyIsExact()
    {
        const QJsonArray history{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("Say \"hi\"\\")}},
                                 QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), QStringLiteral("Grüße\n")}}};
        const QString final = ChatProtocol::finalMessage(QStringLiteral("Be brief."), QStringLiteral("# Doc"), QStringLiteral("Fix it"));
        QCOMPARE(final, QStringLiteral("SYSTEM PROMPT: Be brief.\nCURRENT LATEST DOCUMENT CONTENT:\n```markdown\n# Doc\n```\n\nINSTRUCTION: Fix it"));
        const QString expected = QString::fromUtf8(
            "{\"model\":\"gpt-4o\",\"messages\":[{\"role\":\"system\",\"content\":\"Be brief.\"},"
            "{\"role\":\"user\",\"content\":\"Say \\\"hi\\\"\\\\\"},{\"role\":\"assistant\",\"content\":\"Grüße\\n\"},"
            "{\"role\":\"user\",\"content\":\"SYSTEM PROMPT: Be brief.\\nCURRENT LATEST DOCUMENT CONTENT:\\n```markdown\\n# Doc\\n```\\n\\nINSTRUCTION: Fix it\"}]}");
        QCOMPARE(QString::fromUtf8(ChatProtocol::requestBody(QStringLiteral("gpt-4o"), QStringLiteral("Be brief."), history, final)),
                 expected);
    }

    void systemPrompts()
    {
        const QStringList full = ChatProtocol::systemPrompt().split(QLatin1Char('\n'));
        QCOMPARE(full.size(), 4);
        QVERIFY(full.at(2).endsWith(QLatin1String("as the sole content on the very first line (OUTSIDE the markdown code block).")));
        QVERIFY(!ChatProtocol::systemPrompt().endsWith(QLatin1Char('\n')));
        const QStringList brief = ChatProtocol::shortSystemPrompt().split(QLatin1Char('\n'));
        QCOMPARE(brief.size(), 4);
        QVERIFY(brief.at(2).endsWith(QLatin1String("as the sole content on the very first line.")));
        QCOMPARE(brief.at(3), full.at(3));
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind"); // answer, update or error
        QTest::addColumn<QString>("text");

        const QString noAnswer = QStringLiteral("The server's reply holds no answer.");
        const QString parse = QStringLiteral("Error parsing server JSON response.");
        QTest::newRow("answer") << 200 << answer("It has *two* parts.") << "answer" << "It has *two* parts.";
        QTest::newRow("line ends made native") << 200 << answer("a\r\nb\rc\n") << "answer" << "a\nb\nc\n";
        QTest::newRow("two leading line ends go") << 200 << answer("\r\n\nHi") << "answer" << "Hi";
        QTest::newRow("three leading line ends keep one") << 200 << answer("\n\n\nHi") << "answer" << "\nHi";
        QTest::newRow("update") << 200 << answer("$$!UPDATECONTENT!$$\n```markdown\n# Title\n```") << "update" << "# Title";
        QTest::newRow("update, marker in lower case") << 200 << answer("$$!updatecontent!$$\n# Title\n") << "update" << "# Title";
        QTest::newRow("fence on the marker line is chat") << 200 << answer("$$!UPDATECONTENT!$$```markdown\n# T\n```") << "answer"
                                                          << "$$!UPDATECONTENT!$$```markdown\n# T\n```";
        QTest::newRow("update, fence tagged md") << 200 << answer("$$!UPDATECONTENT!$$\n```md\n---\ntitle: x\n---\n# T\n```") << "update"
                                                 << "---\ntitle: x\n---\n# T";
        QTest::newRow("update, talk after the fence") << 200 << answer("$$!UPDATECONTENT!$$\n```markdown\n# T\n```\n\nI tightened the title.")
                                                      << "update" << "# T";
        QTest::newRow("update keeps the document's own code blocks")
            << 200 << answer("$$!UPDATECONTENT!$$\n```markdown\n# T\n\n```js\nrun();\n```\n\nEnd.\n```\nDone.") << "update"
            << "# T\n\n```js\nrun();\n```\n\nEnd.";
        QTest::newRow("update in a longer fence") << 200 << answer("$$!UPDATECONTENT!$$\n````markdown\n```\ncode\n```\n````") << "update"
                                                  << "```\ncode\n```";
        QTest::newRow("update without a fence keeps a closing one of its own")
            << 200 << answer("$$!UPDATECONTENT!$$\n# T\n\n```\ncode\n```") << "update" << "# T\n\n```\ncode\n```";
        QTest::newRow("update that is only the marker") << 200 << answer("$$!UPDATECONTENT!$$\n") << "update" << "";
        QTest::newRow("401") << 401 << QByteArray("{\"error\":{\"message\":\"bad key\"}}") << "error" << "Server returned HTTP 401: bad key";
        QTest::newRow("422 with a detail") << 422 << QByteArray("{\"detail\":\"messages: field required\"}") << "error"
                                           << "Server returned HTTP 422: messages: field required";
        QTest::newRow("400, an object of other words") << 400 << QByteArray("{\"code\": 7,\n \"why\": \"no\"}") << "error"
                                                       << "Server returned HTTP 400: {\"code\": 7, \"why\": \"no\"}";
        QTest::newRow("redirect") << 302 << QByteArray() << "error" << "Server returned HTTP 302";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << "error" << parse;
        QTest::newRow("an array") << 200 << QByteArray("[1]") << "error" << parse;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << "error" << noAnswer;
        QTest::newRow("empty body") << 200 << QByteArray(" \n") << "error" << noAnswer;
        QTest::newRow("no choices") << 200 << QByteArray("{\"choices\":[]}") << "error" << noAnswer;
        QTest::newRow("content null") << 200 << QByteArray("{\"choices\":[{\"message\":{\"content\":null}}]}") << "error" << noAnswer;
        QTest::newRow("error object") << 200 << QByteArray("{\"error\":{\"message\":\"Quota exceeded\",\"code\":7}}") << "error"
                                      << "API Error: Quota exceeded";
        QTest::newRow("error string") << 200 << QByteArray("{\"error\":\"Model not found\"}") << "error" << "API Error: Model not found";
        QTest::newRow("error number") << 200 << QByteArray("{\"error\":42}") << "error" << "API Error: 42";
        QTest::newRow("error without message") << 200 << QByteArray("{\"error\":{\"code\":\"x\"}}") << "error" << "API Error: {\"code\":\"x\"}";
    }

    void masks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString endpoint = QStringLiteral("https://alice:pa%24%24word@llm.example/v1/chat/completions?api-version=2024&api-key=qwerty123");
        QTest::newRow("a key of the usual form keeps its last four")
            << "sk-proj-abcdefghijklmnop1234" << "" << "Incorrect API key provided: Bearer sk-proj-abcdefghijklmnop1234."
            << "Incorrect API key provided: Bearer sk-\u20261234.";
        QTest::newRow("any other key is hidden whole") << " local-secret\n" << "" << "key local-secret refused" << "key [key] refused";
        QTest::newRow("other keys of that form too") << "" << "" << "old sk-abcdefghijklmnopqrstuvwx9876 revoked, sk-short kept"
                                                     << "old sk-\u20269876 revoked, sk-short kept";
        QTest::newRow("the endpoint's credentials")
            << "" << endpoint << "https://alice:pa%24%24word@llm.example/v1?api-key=qwerty123&api-version=2024 as alice with pa$$word"
            << "https://[credentials]@llm.example/v1?api-key=[secret]&api-version=2024 as [credentials] with [credentials]";
        QTest::newRow("too short to be a secret") << "abc" << "" << "abc abc" << "abc abc";
    }

    // Server text is shown with the key and the endpoint's credentials masked.
    void masks()
    {
        QFETCH(QString, key);
        QFETCH(QString, endpoint);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(SecretMask(key, endpoint).apply(text), shown);
    }

    // A refusal's words are masked before they are cut short, so no part of a
    // key is left at the cut.
    void refusalsAreMaskedThenShortened()
    {
        const QString key = QStringLiteral("sk-proj-abcdefghijklmnop1234");
        const QByteArray body = QByteArray(295, 'w') + " Bearer " + key.toUtf8() + " was refused";
        const ChatProtocol::Reply reply = ChatProtocol::readReply(401, body, SecretMask(key, QString()));
        QVERIFY(reply.isError);
        QVERIFY2(reply.text.startsWith(QLatin1String("Server returned HTTP 401: www")), qPrintable(reply.text));
        QCOMPARE(reply.text.size(), QStringLiteral("Server returned HTTP 401: ").size() + 300 + 1);
        QVERIFY(reply.text.endsWith(QChar(0x2026)));
        QVERIFY(!reply.text.contains(QLatin1String("sk-p")));
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const ChatProtocol::Reply reply = ChatProtocol::readReply(status, body);
        QCOMPARE(reply.isError ? QStringLiteral("error") : reply.isUpdate ? QStringLiteral("update") : QStringLiteral("answer"), kind);
        QCOMPARE(reply.text, text);
    }
};

QTEST_GUILESS_MAIN(TestChatProtocol)
#include "tst_chatprotocol.moc"
