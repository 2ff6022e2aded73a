/*
 * Checks what becomes of a link in the preview: the kind its address is given, the text in which
 * an address is shown, and the file a relative path leads to. QtTest runs the function ending in
 * _data first to fill a table, then its partner once for each row. The walk rows also need the
 * empty files that initTestCase creates before the first test, under the folder kept in m_root.
 */
#include "preview/previewlinks.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

Q_DECLARE_METATYPE(PreviewLinks::Kind)

// What a followed link is, and which file it names, walked from the shown
// document's folder.
class TestPreviewLinks : public QObject
{
    Q_OBJECT

    QString m_root;

    // A null string stands for no target and stays null. Joined to m_root it would become the root
    // folder itself, and rows that expect no result would then expect docs.
    QString at(const QString &relative) const { return relative.isNull() ? QString() : QDir::cleanPath(m_root + QLatin1Char('/') + relative); }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = QDir(TestEnvironment::home()).filePath(QStringLiteral("docs"));
        // The second setup.md, directly in docs, is bait: a walk that took the dots of ..setup.md
        // or a..b as a step up would leave guide, find this file and fail its row. Without it, the
        // mistake would also end in no result and go unnoticed.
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
        QTest::newRow("the page's site") << "marvolin://0a1b2c/~1/a.md" << PreviewLinks::Kind::Page;
        QTest::newRow("recent in mixed case") << "Recent:///docs/a.md" << PreviewLinks::Kind::Recent;
        QTest::newRow("web address in capitals") << "HTTPS://example.org/" << PreviewLinks::Kind::External;
        QTest::newRow("http") << "http://example.org/a?b=c#d" << PreviewLinks::Kind::External;
        QTest::newRow("web address without a host") << "http:///a" << PreviewLinks::Kind::Refused;
        QTest::newRow("mailto") << "mailto:ann@example.org?subject=Hi" << PreviewLinks::Kind::External;
        QTest::newRow("mailto attaching a file") << "mailto:ann@example.org?attach=/etc/passwd" << PreviewLinks::Kind::Refused;
        // %41 is an encoded A, so the second key reads Attachment once decoded. An encoded capital
        // in a later key has to be refused just like the plain attach in the row above.
        QTest::newRow("mailto attaching, other spelling") << "mailto:a@b.org?subject=x&%41ttachment=~/.ssh/id_rsa"
                                                         << PreviewLinks::Kind::Refused;
        QTest::newRow("file") << "file:///etc/passwd" << PreviewLinks::Kind::Refused;
        QTest::newRow("tel") << "tel:+123" << PreviewLinks::Kind::Refused;
        QTest::newRow("a scheme the sanitiser lets through") << "javascript1:alert(1)" << PreviewLinks::Kind::Refused;
        QTest::newRow("another one") << "h323:ann@example.org" << PreviewLinks::Kind::Refused;
        QTest::newRow("no colon") << "notes.md" << PreviewLinks::Kind::Refused;
        QTest::newRow("empty") << "" << PreviewLinks::Kind::Refused;
    }

    void kind()
    {
        QFETCH(QString, url);
        QFETCH(PreviewLinks::Kind, kind);
        QCOMPARE(PreviewLinks::kindOf(url), kind);
    }

    // The external-link question shows an address whole up to 300
    // characters; a longer one by its start and end, with its length, so
    // that a megabyte of address costs the question nothing.
    void shownAddress_data()
    {
        const QString start = QStringLiteral("https://example.org/");
        const QString ending = QStringLiteral("?end=").leftJustified(40, QLatin1Char('z'));
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "https://example.org/page?q=1" << "https://example.org/page?q=1";
        const QString a60(60, QLatin1Char('a'));
        const QString a80(80, QLatin1Char('a'));
        QTest::newRow("300 characters, in lines") << start + QString(280, QLatin1Char('a'))
                                                  << start + a60 + "\n" + a80 + "\n" + a80 + "\n" + a60;
        // The first 240 units fill three lines of 80 (20 + 60, 80, 80); the last 40 follow the
        // ellipsis on a fourth.
        const QString megabyte = start.leftJustified(1024 * 1024 - 40, QLatin1Char('a')) + ending;
        QTest::newRow("a megabyte") << megabyte
                                    << start + a60 + "\n" + a80 + "\n" + a80 + "\n\u2026" + ending
                                           + "\n(shortened: the address is 1048576 characters long)";
        // A character of two code units at a cut or at the end of a line is
        // kept whole.
        const QString cutInPairs = start.leftJustified(239, QLatin1Char('a')) + emoji + QString(100, QLatin1Char('b')) + emoji
                                   + ending.left(39);
        // The address has 239 + 2 + 100 + 2 + 39 = 382 units. A cut after 240 would split the
        // first emoji and one at 342, before the last 40, the second, so both are left out whole:
        // 239 units remain in front and 39 behind, and the ellipsis completes the third line.
        QTest::newRow("cut between code units") << cutInPairs
                                                << start + a60 + "\n" + a80 + "\n" + QString(79, QLatin1Char('a')) + "\u2026"
                                                       + "\n" + ending.left(39) + "\n(shortened: the address is 382 characters long)";
        const QString pairAtLineEnd = start + QString(59, QLatin1Char('a')) + emoji + QStringLiteral("b");
        QTest::newRow("a pair at a line's end") << pairAtLineEnd
                                                << start + QString(59, QLatin1Char('a')) + "\n" + emoji + "b";
    }

    void shownAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(PreviewLinks::shownAddress(address), shown);
    }

    // Link paths relative to the document in docs/guide.
    void walk_data()
    {
        QTest::addColumn<QString>("linkPath");
        QTest::addColumn<QString>("target");
        QTest::newRow("beside") << "setup.md" << "guide/setup.md";
        QTest::newRow("up and down") << "../notes/a.md" << "notes/a.md";
        QTest::newRow("dot and doubled slash") << ".//sub/page.md" << "guide/sub/page.md";
        QTest::newRow("missing part") << "missing/a.md" << QString();
        QTest::newRow("dots inside a name do not climb") << "a..b/setup.md" << QString();
        QTest::newRow("dots inside a file name do not climb") << "..setup.md" << QString();
        QTest::newRow("a blank") << "My File.md" << "guide/My File.md";
        QTest::newRow("letters beyond ASCII") << "Grüße.md" << "guide/Grüße.md";
        QTest::newRow("only empty parts: the document's folder") << "/" << "guide";
        QTest::newRow("a folder") << "sub/" << "guide/sub";
        // The file system ignores steps up beyond its root, so there this path would lead to an
        // existing /etc; the walk must give no result instead.
        QTest::newRow("above the root") << QString("../").repeated(64) + "etc" << QString();
    }

    void walk()
    {
        QFETCH(QString, linkPath);
        QFETCH(QString, target);
        // Null and empty strings compare equal here, so a walk without a result may return either.
        QCOMPARE(PreviewLinks::walk(at("guide"), linkPath), at(target));
    }
};

MARVOLIN_TEST_MAIN(TestPreviewLinks)
#include "tst_previewlinks.moc"
