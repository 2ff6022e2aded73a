#include "agent/windowagent.h"
#include "app/documentagent.h"
#include "document/markdownfile.h"
#include "editor/korvantisyntaxeditor.h"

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

    void aRewriteIsOneUndoableEdit_data()
    {
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("rewrite");
        QTest::addColumn<int>("caret"); // after the rewrite
        QTest::newRow("menu, caret before the change") << "menu" << "# Agent\n\nFirst line.\nA better second line.\n" << 14;
        QTest::newRow("menu, every line changed") << "menu" << "Something else entirely" << 23;
        QTest::newRow("the editor's own key") << "page" << "# Agent\n\nFirst line.\nA better second line.\n" << 14;
    }

    // A rewrite is one edit of the editor's history: the caret keeps its
    // place with nothing selected, and one Undo (the menu's or the editor's
    // own) brings the earlier text back with the caret where it was and
    // nothing selected, so the next key replaces nothing.
    void aRewriteIsOneUndoableEdit()
    {
        QFETCH(QString, undo);
        QFETCH(QString, rewrite);
        QFETCH(int, caret);
        const QString original = QStringLiteral("# Agent\n\nFirst line.\nSecond line.\n");
        const QString path = TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("rewrite.md")), original.toUtf8());
        auto document = std::make_unique<MarkdownFile>(path, true, nullptr, MarkdownFile::Options{.defaultView = 2});
        document->resize(1000, 700);
        document->show();
        KorvantiSyntaxEditor *editor = document->editor();
        QVERIFY(TestEnvironment::waitFor([&]() { return editor->isReady() && editor->Text() == original; }, 60000));
        // The caret after "First", on the third line.
        editor->setSelStart(14);
        editor->setSelLength(0);
        QVERIFY(TestEnvironment::waitFor([&]() { return editor->SelStart() == 14 && editor->SelLength() == 0; }));

        DocumentAgentLink link(document.get());
        link.setSourceCode(rewrite);
        QCOMPARE(document->SourceCode(), rewrite);
        QCOMPARE(editor->Text(), rewrite);
        QCOMPARE(editor->SelStart(), qint64(caret));
        QCOMPARE(editor->SelLength(), qint64(0));

        if (undo == QLatin1String("menu")) {
            // Undo acts once the page has reported that it has a step to take back.
            QVERIFY(TestEnvironment::waitFor([&]() {
                if (editor->Text() != original)
                    editor->Undo();
                return editor->Text() == original;
            }));
        } else {
            editor->executeJavaScript(QStringLiteral("window.editor.undo();"));
            QVERIFY(TestEnvironment::waitFor([&]() { return editor->Text() == original; }));
        }
        QCOMPARE(editor->SelStart(), qint64(14));
        QCOMPARE(editor->SelLength(), qint64(0));
    }
};

MARVOLIN_TEST_MAIN(TestDocumentAgent)
#include "tst_documentagent.moc"
