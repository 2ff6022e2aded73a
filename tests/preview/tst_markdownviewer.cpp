#include "preview/markdownviewer.h"

#include "testenvironment.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

class TestMarkdownViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void smoke()
    {
        MarkdownViewer viewer;
        viewer.resize(800, 600);
        viewer.show();
        QJsonArray tree;
        bool got = false;
        connect(&viewer, &MarkdownViewer::HeadingsAvailable, this, [&](const QJsonArray &t) { tree = t; got = true; });
        QElapsedTimer timer;
        timer.start();
        viewer.LoadContent(QStringLiteral("# Hello *World*\n\ntext\n\n## Über uns\n\n```\nint x = 1;\n```\n\n# Title\n"));
        QVERIFY(TestEnvironment::waitFor([&]() { return got; }));
        qDebug() << "first" << timer.elapsed() << QJsonDocument(tree).toJson(QJsonDocument::Compact);
        qDebug() << viewer.executeJavaScriptSync(QStringLiteral("document.getElementById('content').innerHTML")).toString();
        got = false;
        timer.restart();
        viewer.LoadContent(QStringLiteral("# Raw Markdown Payload\n\n# Second\n"));
        QVERIFY(TestEnvironment::waitFor([&]() { return got; }));
        qDebug() << "update" << timer.elapsed() << QJsonDocument(tree).toJson(QJsonDocument::Compact);
        got = false;
        viewer.LoadContent(QStringLiteral("# Third\n"));
        QVERIFY(TestEnvironment::waitFor([&]() { return got; }));
        qDebug() << "update" << timer.elapsed() << QJsonDocument(tree).toJson(QJsonDocument::Compact);
    }
};

MARVOLIN_TEST_MAIN(TestMarkdownViewer)
#include "tst_markdownviewer.moc"
