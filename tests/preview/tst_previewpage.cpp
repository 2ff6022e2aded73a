/*
 * Tests the strings the host hands to the preview page, without loading a page. Encoded text and
 * the page skeleton are compared or searched directly; from the generated scripts the JSON object
 * after "let options = " is cut out and parsed, since it carries the text, an offset or an edit.
 * Heading ids are made in two places, by toSlug for the host and by protocol.js for the page, so
 * each row of that table is put to both, the second through a Node process of its own.
 */
#include "platform/specialfolders.h"
#include "preview/markdownviewer.h"
#include "preview/previewpage.h"

#include "testenvironment.h"
#include "testpaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// The id the page's scripts give a heading of `text` (protocol.js, run by
// Node); "no answer" when Node fails.
QString pageSlug(const QString &text)
{
    QProcess node;
    // With -e, Node puts the first extra argument, the path of protocol.js, into process.argv[1].
    // The file runs as a plain script, and the name added at its end makes MarvolinProtocol the
    // value that runInThisContext returns.
    node.start(QStringLiteral(MARVOLIN_NODE),
               {QStringLiteral("-e"), QStringLiteral("const protocol = require('vm').runInThisContext("
                                                     "require('fs').readFileSync(process.argv[1], 'utf8') + ';MarvolinProtocol');"
                                                     "process.stdout.write(protocol.slugOf(require('fs').readFileSync(0, 'utf8')));"),
                QStringLiteral(MARVOLIN_TEST_RESOURCES_DIR "/preview/protocol.js")});
    node.write(text.toUtf8());
    // The script reads standard input to its end, so without this Node would keep waiting until
    // the 30 seconds below run out.
    node.closeWriteChannel();
    // waitForFinished is also false when Node could not be started. The answer given then has a
    // blank in it, which no expected id has, so the row fails.
    if (!node.waitForFinished(30000) || node.exitCode() != 0)
        return QStringLiteral("no answer");
    return QString::fromUtf8(node.readAllStandardOutput());
}

} // namespace

// The page text, the changes sent to it, and the host side of heading ids.
class TestPreviewPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void htmlEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // The ampersand has to be replaced first, or all five in one pass; replaced last, it would
        // be encoded again in the entities just made.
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

    // The host makes the id of a heading it scrolls to by the page's rule.
    void toSlug_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("slug");
        QTest::newRow("words") << "Getting Started" << "getting-started";
        QTest::newRow("a heading id unchanged") << "getting-started_2" << "getting-started_2";
        QTest::newRow("inline markup") << "**Intro**!" << "intro";
        // Dropping only the brackets and the slash would give emhelloem-world; a tag goes as a
        // whole.
        QTest::newRow("tags removed") << "<em>Hello</em> World" << "hello-world";
        QTest::newRow("punctuation") << "Q&A: Part 1" << "qa-part-1";
        QTest::newRow("runs of blanks one hyphen, as in the page") << " Two  blanks\there " << "two-blanks-here";
        QTest::newRow("letters beyond ASCII kept") << "Über uns" << "über-uns";
        QTest::newRow("other scripts kept") << "Введение в API" << "введение-в-api";
        // A capital sigma becomes ς at the end of a word and σ elsewhere, so lowering letter by
        // letter is not enough.
        QTest::newRow("a final sigma") << "ΟΔΗΓΟΣ ΧΡΗΣΗΣ" << "οδηγος-χρησης";
        QTest::newRow("a dotted capital I") << "İstanbul" << "i̇stanbul";
        QTest::newRow("titlecase and sharp s") << "ǅemal Straße ẞ" << "ǆemal-straße-ß";
        QTest::newRow("digits of other scripts, marks") << "١٢٣ Café ṩ" << "١٢٣-café-ṩ";
        // Removing the arrow leaves two blanks side by side, so symbols must go before a run of
        // blanks becomes one hyphen; the other way round gives a--b.
        QTest::newRow("symbols and emoji dropped") << "a → b 🎉 c" << "a-b-c";
        QTest::newRow("blanks of other kinds") << QString::fromUtf8("a\u00a0b\u2003c\u3000d") << "a-b-c-d";
        QTest::newRow("a byte order mark is a blank") << QString::fromUtf8("\ufeffa\ufeffb") << "a-b";
        // QChar::isSpace counts U+0085 as a blank while JavaScript's \s does not. The page's view
        // holds, so it vanishes without leaving a hyphen.
        QTest::newRow("format characters dropped") << QString::fromUtf8("a\u200bb\u0085c\u180ed") << "abcd";
    }

    void toSlug()
    {
        QFETCH(QString, text);
        QFETCH(QString, slug);
        QCOMPARE(MarkdownViewer::toSlug(text), slug);
        QCOMPARE(pageSlug(text), slug);
    }

    void pageCarriesTheMarkdownAsData()
    {
        const QString page = PreviewPage::buildDocument(SpecialFolders::resources());

        QVERIFY(page.startsWith(QLatin1String("<html><head><meta charset=\"utf-8\">")));
        QVERIFY(page.endsWith(QLatin1String("</body></html>")));
        // The page holds no Markdown: the payload stays empty until the host
        // sends the text, JSON-encoded in a script, placeholders in it left
        // alone.
        QVERIFY(page.contains(QStringLiteral("<div id=\"raw-markdown-payload\" style=\"display:none !important;\"></div>")));
        QVERIFY(!page.contains(QLatin1String("{{")));
        const QString markdown = QStringLiteral("</div><script>alert(1)</script> {{WEB}} {{PAYLOAD}} &amp; \"'\\");
        const QString script = PreviewPage::updateScript(markdown);
        // 14 is the length of the searched text, so from lies on the opening brace. The end is the
        // last "};" because Markdown inside the JSON might hold one too; the + 1 keeps the brace
        // and leaves out the semicolon.
        const qsizetype from = script.indexOf(QLatin1String("let options = ")) + 14;
        const QJsonObject options = QJsonDocument::fromJson(script.mid(from, script.lastIndexOf(QLatin1String("};")) + 1 - from).toUtf8()).object();
        QCOMPARE(options.value(QLatin1String("content")).toString(), markdown);
        // Scripts and styles come from the program's scheme; the page names
        // no folder of the machine and carries no policy or nonce.
        QVERIFY(page.contains(QStringLiteral("src=\"/~app/preview/preview.js\"")));
        QVERIFY(!page.contains(SpecialFolders::resources()));
        QVERIFY(!page.contains(QLatin1String("file:")));
        QVERIFY(!page.contains(QLatin1String("nonce"), Qt::CaseInsensitive));
        QVERIFY(!page.contains(QLatin1String("Content-Security-Policy"), Qt::CaseInsensitive));
        QVERIFY(!page.contains(QLatin1String("<base"), Qt::CaseInsensitive));
    }

    // A long text goes in pieces that join back into it, none cutting a
    // character in two; the first tells the whole length.
    void longTextGoesInPieces()
    {
        const auto optionsOf = [](const QString &script) {
            const qsizetype from = script.indexOf(QLatin1String("let options = ")) + 14;
            return QJsonDocument::fromJson(script.mid(from, script.lastIndexOf(QLatin1String("};")) + 1 - from).toUtf8()).object();
        };
        // Lines of 31 characters after 29: the first piece's end falls
        // between the halves of an emoji.
        QString text = QString(28, QLatin1Char('#')) + QLatin1Char('\n');
        while (text.size() < 1200 * 1024)
            text += QStringLiteral("Text \U0001F600 and \"quotes\" </script>\n");
        QString joined;
        // The next offset is the length received so far, since a piece may stop short to keep a
        // pair of units together. The limit of 100 ends the loop if the pieces never add up, and
        // the comparison after it then fails.
        for (int piece = 0; joined.size() < text.size() && piece < 100; ++piece) {
            const QString script = PreviewPage::updateScript(text, joined.size());
            QVERIFY(script.contains(piece == 0 ? QLatin1String(".update(") : QLatin1String(".append(")));
            const QJsonObject options = optionsOf(script);
            QCOMPARE(options.value(QLatin1String(piece == 0 ? "length" : "from")).toInteger(), piece == 0 ? text.size() : joined.size());
            const QString content = options.value(QLatin1String("content")).toString();
            QVERIFY(!content.isEmpty());
            // A high surrogate at the end would be half a character, with its other half left to
            // the next piece.
            QVERIFY(!content.back().isHighSurrogate());
            joined += content;
        }
        QCOMPARE(joined, text);
    }

    // Only the change between the shown text and the next travels to the page.
    void edits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("typed in the middle") << "# A\n\nText.\n" << "# A\n\nText, more.\n" << 9 << 0 << ", more";
        QTest::newRow("replaced") << "abcdef" << "abXYef" << 2 << 2 << "XY";
        QTest::newRow("removed at the end") << "abc\n\nd" << "abc" << 3 << 3 << "";
        QTest::newRow("into an empty text") << "" << "# New" << 0 << 0 << "# New";
        // The common start already takes all three letters, so the common end may not count them
        // again: removed would become 3 - 3 - 3 = -3 instead of 0.
        QTest::newRow("a repeated letter") << "aaa" << "aaaa" << 3 << 0 << "a";
        QTest::newRow("nothing changed") << "same" << "same" << 4 << 0 << "";
        // The change never cuts a character that takes two UTF-16 units.
        QTest::newRow("emoji with a common first half") << QString::fromUtf8("x\U0001F600y") << QString::fromUtf8("x\U0001F601y")
                                                         << 1 << 2 << QString::fromUtf8("\U0001F601");
    }

    void edits()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, start);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        const QString script = PreviewPage::editScript(before, after);
        const qsizetype from = script.indexOf(QLatin1String("let options = ")) + 14;
        // Here the first "};" after from ends the object, so no inserted text in the table may
        // contain one.
        const QJsonObject options = QJsonDocument::fromJson(script.mid(from, script.indexOf(QLatin1String("};"), from) + 1 - from).toUtf8()).object();
        QCOMPARE(options.value(QLatin1String("start")).toInt(), start);
        QCOMPARE(options.value(QLatin1String("removed")).toInt(), removed);
        QCOMPARE(options.value(QLatin1String("inserted")).toString(), inserted);
        QCOMPARE(options.value(QLatin1String("length")).toInt(), before.size());
        // Tests the table itself, not the script: the expected edit applied to before must give
        // after, as in ab + XY + ef.
        QCOMPARE(before.left(start) + inserted + before.mid(start + removed), after);
    }
};

MARVOLIN_TEST_MAIN(TestPreviewPage)
#include "tst_previewpage.moc"
