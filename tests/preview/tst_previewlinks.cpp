#include "preview/previewlinks.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(PreviewLinks::Kind)

// Which file a followed link names, walked from the shown document's folder.
class TestPreviewLinks : public QObject
{
    Q_OBJECT

    QString m_root;

    QString at(const QString &relative) const { return relative.isNull() ? QString() : QDir::cleanPath(m_root + QLatin1Char('/') + relative); }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        for (const char *file : {"guide/intro.md", "guide/setup.md", "guide/My File.md", "guide/Grüße.md",
                                 "guide/sub/page.md", "notes/a.md", "setup.md"}) {
            const QString path = m_root + QLatin1Char('/') + QString::fromUtf8(file);
            QDir().mkpath(QFileInfo(path).path());
            QFile(path).open(QIODevice::WriteOnly);
        }
    }

    void kind_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<PreviewLinks::Kind>("kind");
        QTest::newRow("file") << "file:///docs/a.md" << PreviewLinks::Kind::File;
        QTest::newRow("file in capitals") << "FILE:///docs/a.md" << PreviewLinks::Kind::File;
        QTest::newRow("recent in mixed case") << "Recent:///docs/a.md" << PreviewLinks::Kind::Recent;
        QTest::newRow("web address in capitals") << "HTTPS://example.org/" << PreviewLinks::Kind::External;
        QTest::newRow("mailto") << "mailto:ann@example.org" << PreviewLinks::Kind::External;
        QTest::newRow("no colon") << "notes.md" << PreviewLinks::Kind::External;
        QTest::newRow("empty") << "" << PreviewLinks::Kind::External;
    }

    void kind()
    {
        QFETCH(QString, url);
        QFETCH(PreviewLinks::Kind, kind);
        QCOMPARE(PreviewLinks::kindOf(url), kind);
    }

    // Links as the document writes them, from the document in docs/guide.
    void walkWritten_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("target");
        QTest::newRow("beside") << "setup.md" << "guide/setup.md";
        QTest::newRow("up and down") << "../notes/a.md" << "notes/a.md";
        QTest::newRow("leading slash stays in the folder") << "/setup.md" << "guide/setup.md";
        QTest::newRow("dot and doubled slash") << ".//sub/page.md" << "guide/sub/page.md";
        QTest::newRow("missing part") << "missing/a.md" << QString();
        QTest::newRow("dots inside a name do not climb") << "a..b/setup.md" << QString();
        QTest::newRow("dots inside a file name do not climb") << "..setup.md" << QString();
        QTest::newRow("encoded blank") << "My%20File.md" << "guide/My File.md";
        QTest::newRow("encoded letters, fragment and query dropped") << "Gr%C3%BC%C3%9Fe.md?x=1#top" << "guide/Grüße.md";
        QTest::newRow("only empty parts: the document's folder") << "" << "guide";
        QTest::newRow("a folder") << "sub" << "guide/sub";
        QTest::newRow("above the root") << QString("../").repeated(64) + "etc" << QString();
    }

    void walkWritten()
    {
        QFETCH(QString, written);
        QFETCH(QString, target);
        QCOMPARE(PreviewLinks::walk(at("guide"), PreviewLinks::linkPathFromWritten(written)), at(target));
    }

    // Links that arrive only as the absolute address the page resolved.
    void walkUrl_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("target");
        QTest::newRow("beside, encoded") << "guide/My%20File.md" << "guide/My File.md";
        QTest::newRow("outside the folder") << "notes/a.md" << "notes/a.md";
        QTest::newRow("missing") << "notes/b.md" << QString();
    }

    void walkUrl()
    {
        QFETCH(QString, relative);
        QFETCH(QString, target);
        const QString url = QUrl::fromLocalFile(m_root).toString(QUrl::FullyEncoded) + QLatin1Char('/') + relative;
        QCOMPARE(PreviewLinks::walk(at("guide"), PreviewLinks::linkPathFromUrl(url, at("guide"))), at(target));
    }
};

MARVOLIN_TEST_MAIN(TestPreviewLinks)
#include "tst_previewlinks.moc"
