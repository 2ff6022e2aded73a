#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// The web libraries beside the executable are the pinned versions, read from
// the version strings inside the files themselves.
class TestWebLibraries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pinnedVersions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("marker");
        QTest::newRow("marked") << "marked/marked.umd.js" << QByteArray("marked v18.0.7");
        QTest::newRow("marked for chat") << "marked-chat/marked.umd.js" << QByteArray("marked v15.0.12");
        QTest::newRow("DOMPurify") << "dompurify/purify.min.js" << QByteArray("DOMPurify 3.2.4");
        QTest::newRow("highlight.js") << "highlightjs/highlight.min.js" << QByteArray("Highlight.js v11.11.1");
        QTest::newRow("Bootstrap css") << "bootstrap/bootstrap.min.css" << QByteArray("Bootstrap  v5.3.8");
        QTest::newRow("Bootstrap js") << "bootstrap/bootstrap.bundle.min.js" << QByteArray("Bootstrap v5.3.8");
        QTest::newRow("mark.js") << "markjs/mark.min.js" << QByteArray("mark.js v8.11.1");
        QTest::newRow("jQuery") << "jquery/jquery.min.js" << QByteArray("jQuery v2.1.1");
        QTest::newRow("Ace") << "ace/src-noconflict/ace.js" << QByteArray(".version = \"1.2.8\"");
        QTest::newRow("Prettier") << "prettier/standalone.js" << QByteArray("=\"3.2.5\"");
        // The plugin names no version of its own; it comes from the same
        // package as the row above. This is the markdown plugin, registered.
        QTest::newRow("Prettier markdown") << "prettier/plugins/markdown.js" << QByteArray("prettierPlugins.markdown=");
        QTest::newRow("Font Awesome licence") << "fontawesome/LICENSE.txt" << QByteArray("Font Awesome Free License");
    }

    void pinnedVersions()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, marker);
        QFile library(QDir(SpecialFolders::resources()).filePath(QStringLiteral("web/") + file));
        QVERIFY2(library.open(QIODevice::ReadOnly), qPrintable(library.fileName()));
        const QByteArray content = library.readAll();
        QVERIFY(!content.isEmpty());
        QVERIFY2(content.contains(marker), qPrintable(file));
    }
};

MARVOLIN_TEST_MAIN(TestWebLibraries)
#include "tst_weblibraries.moc"
