#include "platform/identity.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "preview/previewpage.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

// The page text, its file, and the host side of heading ids.
class TestPreviewPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void htmlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("all five") << "<a href=\"x\">'&'</a>" << "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;";
        QTest::newRow("an entity is encoded once more") << "&amp;" << "&amp;amp;";
        QTest::newRow("closing div and line ends") << "a</div>\r\nb" << "a&lt;/div&gt;\r\nb";
        QTest::newRow("other text unchanged") << "Grüße # * `x`" << "Grüße # * `x`";
    }

    void htmlEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(PreviewPage::HTMLEncode(text), encoded);
    }

    void toSlug_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words") << "Getting Started" << "getting-started";
        QTest::newRow("a heading id unchanged") << "getting-started_2" << "getting-started_2";
        QTest::newRow("inline markup") << "**Intro**!" << "intro";
        QTest::newRow("tags removed") << "<em>Hello</em> World" << "hello-world";
        QTest::newRow("punctuation") << "Q&A: Part 1" << "qa-part-1";
        QTest::newRow("runs of blanks one hyphen, as in the page") << " Two  blanks\there " << "two-blanks-here";
        QTest::newRow("letters beyond ASCII kept") << "Über uns" << "über-uns";
        QTest::newRow("other scripts kept") << "Введение в API" << "введение-в-api";
    }

    void toSlug()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(MarkdownViewer::toSlug(text), slug);
    }

    void pageCarriesTheMarkdownAsData()
    {
        PreviewPage::Setup setup;
        setup.resourcesFolder = SpecialFolders::resources();
        setup.documentFolder = QStringLiteral("/home/ann/My \"Docs\"");
        setup.nonce = PreviewPage::newNonce();
        const QString markdown = QStringLiteral("</div><script>alert(1)</script> {{NONCE}} {{PAYLOAD}} &amp;");
        const QString page = PreviewPage::buildDocument(markdown, setup);

        QVERIFY(page.startsWith(QLatin1String("<html><head><meta charset=\"utf-8\">")));
        QVERIFY(page.endsWith(QLatin1String("</body></html>")));
        // The payload is the encoded text, placeholders in it left alone.
        QVERIFY(page.contains(QStringLiteral("<div id=\"raw-markdown-payload\" style=\"display:none !important;\">")
                              + PreviewPage::HTMLEncode(markdown) + QStringLiteral("</div>")));
        QCOMPARE(page.count(QStringLiteral("<script")), page.count(QStringLiteral("nonce=\"") + setup.nonce + QLatin1Char('"')));
        QVERIFY(page.contains(QStringLiteral("script-src &#39;nonce-") + setup.nonce));
        QVERIFY(page.contains(QStringLiteral("<base href=\"file:///home/ann/My%20%22Docs%22/\">")));
        QVERIFY(!QString(page).remove(PreviewPage::HTMLEncode(markdown)).contains(QLatin1String("{{")));
        QVERIFY(PreviewPage::newNonce() != setup.nonce);
    }

    void pageFilesArePrivateAndNew()
    {
        const QString first = PreviewPage::writeCurrent(QStringLiteral("<html>ü</html>"));
        const QString second = PreviewPage::writeCurrent(QStringLiteral("<html></html>"));
        QVERIFY(first != second);
        const QFileInfo info(first);
        QCOMPARE(info.absolutePath(), QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier()));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\\.html$"))
                    .match(info.fileName()).hasMatch());
        struct stat folder {};
        QCOMPARE(::stat(QFile::encodeName(info.absolutePath()).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("<html>ü</html>"));
    }

    void pageFolderOfAnotherKindIsRefused()
    {
        // A file planted under the folder's name: no page is written anywhere.
        const QString temporary = QDir(TestEnvironment::home()).filePath(QStringLiteral("othertmp"));
        QDir().mkpath(temporary);
        QFile(QDir(temporary).filePath(Identity::bundleIdentifier())).open(QIODevice::WriteOnly);
        const QByteArray saved = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        QVERIFY_THROWS_EXCEPTION(RuntimeException, PreviewPage::writeCurrent(QStringLiteral("<html></html>")));
        qputenv("TMPDIR", saved);
    }
};

MARVOLIN_TEST_MAIN(TestPreviewPage)
#include "tst_previewpage.moc"
