#include "html/korvantihtmlexporter.h"

#include "testenvironment.h"

#include <QTextDocumentFragment>
#include <QtTest>

namespace {

// Reads encoded text back the way a browser would, with Qt's own HTML parser
// (which knows HTML 4's entity names), inside <pre> so whitespace stays.
QString decode(const QString &encoded)
{
    QString text = QTextDocumentFragment::fromHtml(QStringLiteral("<pre>") + encoded + QStringLiteral("</pre>")).toPlainText();
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}

} // namespace

class TestKorvantiHTMLExporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableShape()
    {
        const auto &pairs = KorvantiHTMLExporter::EntityPairs();
        QCOMPARE(pairs.size(), 238);
        QCOMPARE(pairs.first(), qMakePair(QStringLiteral("&"), QStringLiteral("&amp;")));
        QCOMPARE(pairs.at(4), qMakePair(QStringLiteral("'"), QStringLiteral("&apos;")));
        QCOMPARE(pairs.at(236), qMakePair(QString::fromUtf8("u\xCC\x88"), QStringLiteral("&uuml;")));
        QCOMPARE(pairs.last(), qMakePair(QStringLiteral(" "), QStringLiteral("&nbsp;")));
        KorvantiHTMLExporter::getEntityPairs();
        QCOMPARE(KorvantiHTMLExporter::EntityPairs().size(), 238);
    }

    // Every row but the last (spaces go in pairs, below) encodes its character
    // as its entity, and that entity names the same character for a browser.
    void everyRowEncodes()
    {
        const auto &pairs = KorvantiHTMLExporter::EntityPairs();
        for (qsizetype row = 0; row < pairs.size() - 1; ++row) {
            const QString &character = pairs.at(row).first;
            const QString &entity = pairs.at(row).second;
            QCOMPARE(KorvantiHTMLExporter::HTMLEntityEncode(character), entity);
            // HTML 4 has no apos; row 236 is the decomposed ü; Qt's parser reads
            // "&and;" and "&or;" as U+22A5 and U+22A6, where HTML 4 (and the
            // table) has U+2227 and U+2228.
            if (entity == QLatin1String("&apos;") || entity == QLatin1String("&and;") || entity == QLatin1String("&or;")
                || row == 236)
                continue;
            QCOMPARE(decode(entity), character);
        }
    }

    void encodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("markup") << "<b>\"it's\"</b>" << "&lt;b&gt;&quot;it&apos;s&quot;&lt;/b&gt;";
        QTest::newRow("ampersand first") << "a &lt; b & c" << "a &amp;lt; b &amp; c";
        QTest::newRow("letter case is exact") << QString::fromUtf8("ê Ê ä Ä") << "&ecirc; &Ecirc; &auml; &Auml;";
        QTest::newRow("one space") << "a b" << "a b";
        QTest::newRow("two spaces") << "a  b" << "a &nbsp;b";
        QTest::newRow("three spaces") << "a   b" << "a &nbsp; b";
        QTest::newRow("four spaces") << "a    b" << "a &nbsp; &nbsp;b";
        QTest::newRow("no-break space") << QString::fromUtf8("\xC2\xA0") << "&#160;";
        QTest::newRow("soft hyphen, not in the table") << QString::fromUtf8("\xC2\xAD") << "&#173;";
        QTest::newRow("tilde and DEL") << QString::fromUtf8("~\x7F") << "~&#127;";
        QTest::newRow("control characters stay") << "a\tb\r\nc" << "a\tb\r\nc";
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << "&#128512;";
        QTest::newRow("combining mark") << QString::fromUtf8("x\xCC\x81") << "x&#769;";
        QTest::newRow("decomposed u umlaut") << QString::fromUtf8("u\xCC\x88 \xC3\xBC") << "&uuml; &uuml;";
    }

    void encodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(KorvantiHTMLExporter::HTMLEntityEncode(text), encoded);
    }

    void decodesBackToItself()
    {
        const QString text = QString::fromUtf8("if (a < b && c > \"d\") { x = 'Grüße, Ærøskøbing, 東京 €5 © 😀'; }\n"
                                               "  indented  twice\n&lt; stays &lt;");
        const QString encoded = KorvantiHTMLExporter::HTMLEntityEncode(text);
        for (const QChar c : encoded)
            QVERIFY2(c.unicode() <= 126, "the result is plain ASCII");
        QCOMPARE(decode(encoded), text);
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiHTMLExporter)
#include "tst_korvantihtmlexporter.moc"
