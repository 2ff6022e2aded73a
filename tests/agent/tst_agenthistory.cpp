#include "agent/agenthistory.h"

#include <QtTest>

namespace {

QJsonArray conversation(const QStringList &records)
{
    // "u:text" is an instruction, "a:text" a reply.
    QJsonArray history;
    for (const QString &record : records)
        history.append(AgentHistory::record(record.startsWith(QLatin1String("u:")) ? QStringLiteral("user") : QStringLiteral("assistant"),
                                            record.mid(2)));
    return history;
}

QStringList contents(const QJsonArray &history)
{
    QStringList texts;
    for (const QJsonValue &record : history)
        texts << record.toObject().value(QLatin1String("content")).toString();
    return texts;
}

} // namespace

// The conversation's size, what pruning drops, and the prompt's recall.
class TestAgentHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void estimate_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<qint64>("tokens");
        QTest::newRow("two short words") << "a b" << qint64(2);
        QTest::newRow("double blank makes an empty word") << "a  b" << qint64(3);
        QTest::newRow("line ends and tabs do not split") << "a\nb\tc" << qint64(1);
        QTest::newRow("400 characters without blanks") << QString(400, QLatin1Char('x')) << qint64(100);
        QTest::newRow("empty") << "" << qint64(1);
    }

    void estimate()
    {
        QFETCH(QString, content);
        QFETCH(qint64, tokens);
        QCOMPARE(AgentHistory::estimatedTokens(content), tokens);
        // Records without content count nothing.
        const QJsonArray history{AgentHistory::record(QStringLiteral("user"), content), QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}}};
        QCOMPARE(AgentHistory::CalculateEstimatedTokens(history), tokens);
    }

    void prune_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("charactersEach");
        QTest::addColumn<int>("kept");
        QTest::newRow("16 stay") << 16 << 10 << 16;
        QTest::newRow("17 lose the oldest") << 17 << 10 << 16;
        QTest::newRow("over the estimate") << 5 << 8000 << 3;         // 2000 each: 10000 down to 6000
        QTest::newRow("the last two always stay") << 3 << 40000 << 2; // 10000 each
    }

    void prune()
    {
        QFETCH(int, records);
        QFETCH(int, charactersEach);
        QFETCH(int, kept);
        QJsonArray history;
        for (int i = 0; i < records; ++i)
            history.append(AgentHistory::record(i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"),
                                                QString::number(i) + QString(charactersEach - 1, QLatin1Char('x'))));
        AgentHistory::PruneHistory(history, 16, 6000);
        QCOMPARE(history.size(), kept);
        // Always the oldest go, whatever their role.
        QVERIFY(contents(history).last().startsWith(QString::number(records - 1)));
        QVERIFY(contents(history).first().startsWith(QString::number(records - kept)));
    }

    // Up walks to older instructions, Down back to newer ones; both start at
    // the newest after a send, and run off the ends into an empty prompt.
    void recall()
    {
        const QJsonArray history = conversation({"u:first", "a:one", "u:second", "a:two", "u:third", "a:three"});
        qint64 position = 0;
        QStringList seen;
        const auto up = [&]() { const auto r = AgentHistory::previousUserMessage(history, position); position = r.position; seen << r.text; };
        const auto down = [&]() { const auto r = AgentHistory::nextUserMessage(history, position); position = r.position; seen << r.text; };
        up(); up(); up(); up(); down(); down(); down(); down();
        QCOMPARE(seen, QStringList({"third", "second", "first", "", "first", "second", "third", ""}));

        // Right after a send the newest record is the instruction just sent.
        const QJsonArray sent = conversation({"u:first", "a:one", "u:second"});
        QCOMPARE(AgentHistory::previousUserMessage(sent, 0).text, QStringLiteral("second"));
        QCOMPARE(AgentHistory::nextUserMessage(sent, 0).text, QStringLiteral("second"));
    }

    void recallFindsNothing()
    {
        QCOMPARE(AgentHistory::previousUserMessage({}, 0).text, QString());
        QCOMPARE(AgentHistory::previousUserMessage(conversation({"a:only replies"}), 0).text, QString());
        // Another window pruned the shared history below the position.
        QCOMPARE(AgentHistory::previousUserMessage(conversation({"u:x"}), 9).text, QString());
        QCOMPARE(AgentHistory::nextUserMessage(conversation({"u:x"}), 9).text, QString());
        QCOMPARE(AgentHistory::nextUserMessage(conversation({"u:x", "a:y"}), -5).text, QString());
    }
};

QTEST_GUILESS_MAIN(TestAgentHistory)
#include "tst_agenthistory.moc"
