#include "agent/windowagent.h"
#include "app/documentagent.h"
#include "document/markdownfile.h"

#include "testenvironment.h"

#include <QDir>
#include <QPointer>
#include <QtTest>

// The agent windows of a document: they read and rewrite it, share its
// conversation and close with it.
class TestDocumentAgent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowsWorkOnTheirDocument()
    {
        const QString path = TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("agent.md")), "# Agent\n");
        auto document = std::make_unique<MarkdownFile>(path, true);
        document->Reload();
        QPointer<QWidget> first = DocumentAgentLink::newAgentWindow(document.get());
        QPointer<QWidget> second = DocumentAgentLink::newAgentWindow(document.get());
        auto *agent = qobject_cast<windowAgent *>(first.data());
        QVERIFY(agent);
        QCOMPARE(qobject_cast<windowAgent *>(second.data())->document(), agent->document());

        AgentDocument *link = agent->document();
        QCOMPARE(link->fileName(), QStringLiteral("agent.md"));
        QCOMPARE(link->SourceCode(), QStringLiteral("# Agent\n"));
        link->setSourceCode(QStringLiteral("# Rewritten\n"));
        QCOMPARE(document->SourceCode(), QStringLiteral("# Rewritten\n"));
        QVERIFY(document->IsChanged());
        link->setAgentHistory(std::make_shared<QJsonArray>());
        QVERIFY(document->AgentHistory());

        first->show();
        second->show();
        document.reset();
        QVERIFY(TestEnvironment::waitFor([&]() { return !first && !second; }));
    }
};

MARVOLIN_TEST_MAIN(TestDocumentAgent)
#include "tst_documentagent.moc"
