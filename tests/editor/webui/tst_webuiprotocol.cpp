/*
 * Tests the text side of the page bridge without loading a page. Most cases sit in tables: a
 * function ending in _data fills the rows, and Qt Test runs the function of the same name once per
 * row. Packets are sorted into events, ignored and invalid ones, the repeat filter gets its clock
 * from the caller so that no test has to sleep, and the escaping and markup helpers are compared
 * with exact output. The resources folder is shared by the whole process, so the test that swaps
 * it has to put it back.
 */
#include "editor/webui/korvantiwebuicontrol.h"
#include "editor/webui/packetrepeatfilter.h"
#include "editor/webui/pageeventpacket.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Opens the helpers a subclass gets.
struct Helpers : KorvantiWebUIControl
{
    using KorvantiWebUIControl::AddCSSFile;
    using KorvantiWebUIControl::AddJSFile;
    using KorvantiWebUIControl::ParseContent;
    using KorvantiWebUIControl::ParseForIcon;
    using KorvantiWebUIControl::ParseHeaders;
};

} // namespace

// The parts of the page bridge that need no page: reading packets, the repeat
// filter, escaping values for scripts and the helpers for building pages.
class TestWebUIProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packets_data()
    {
        QTest::addColumn<QString>("packet");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contentOrError");
        // The kinds travel through the table as int, a type that test columns know without being
        // registered.
        const int ignored = int(PageEventPacket::Kind::Ignored);
        const int event = int(PageEventPacket::Kind::Event);
        const int invalid = int(PageEventPacket::Kind::Invalid);
        QTest::newRow("array content") << R"({"name" : "cursorPos","content" : [3,7]})" << event << "cursorPos" << "[3,7]";
        QTest::newRow("object content") << R"({"name" : "consolelog","content" : {"0":"x","1":1}})" << event
                                        << "consolelog" << R"({"0":"x","1":1})";
        // A content of null is still content and makes an event, while a packet with no content
        // member at all, as in "name only" below, is invalid.
        QTest::newRow("null content") << R"({"name" : "blur","content" : null})" << event << "blur" << "null";
        // Empty text and an empty object are passed over in silence, with neither a name nor an
        // error.
        QTest::newRow("empty") << "" << ignored << "" << "";
        QTest::newRow("empty object") << "{}" << ignored << "" << "";
        QTest::newRow("not JSON") << "not json" << invalid << ""
                                  << "eventContent is not a valid JSON string: not json";
        QTest::newRow("name only") << R"({"name" : "x"})" << invalid << ""
                                   << R"(Invalid JSON packet received: {"name" : "x"})";
        // Valid JSON that is not an object gets the second error text. The first is kept for text
        // that does not parse.
        QTest::newRow("array") << "[1,2]" << invalid << "" << "Invalid JSON packet received: [1,2]";
    }

    void packets()
    {
        QFETCH(QString, packet);
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, contentOrError);
        const PageEventPacket parsed = PageEventPacket::parse(packet);
        QCOMPARE(int(parsed.kind), kind);
        QCOMPARE(parsed.name, name);
        if (parsed.kind == PageEventPacket::Kind::Invalid) {
            QCOMPARE(parsed.error, contentOrError);
        } else if (parsed.kind == PageEventPacket::Kind::Event) {
            // A JSON document holds an array or an object at its top, so a bare null could not be
            // read alone. Brackets around both sides let any content be compared, without regard
            // to spacing.
            const QJsonDocument expected = QJsonDocument::fromJson("[" + contentOrError.toUtf8() + "]");
            QCOMPARE(QJsonArray{parsed.content}, expected.array());
        }
    }

    void repeatFilter()
    {
        const QString packet = QStringLiteral(R"({"name" : "isDirty","content" : [true]})");
        PacketRepeatFilter filter;
        // A repeat within 20 ticks goes; the drop does not restart the clock.
        QVERIFY(filter.accept(packet, 1000));
        QVERIFY(!filter.accept(packet, 1015));
        // 30 ticks after the accepted packet but only 15 after the dropped one, so this passes
        // only if time is counted from the last accepted packet.
        QVERIFY(filter.accept(packet, 1030));
        // Exactly 20 ticks after 1030 is already late enough.
        QVERIFY(filter.accept(packet, 1050));
        // Another packet in between makes the next one new again.
        QVERIFY(filter.accept(QStringLiteral(R"({"name" : "blur","content" : []})"), 1051));
        // Two ticks after its twin at 1050 would be too soon, but the filter compares with the
        // packet just before, and that was another one.
        QVERIFY(filter.accept(packet, 1052));
        // An edit that only changes letter case is an edit.
        QVERIFY(filter.accept(packet.toUpper(), 1053));
    }

    void escapeString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("quote, backslash, line feed") << "'\\\n" << "\\'\\\\\\r\\n";
        QTest::newRow("double quote") << "a\"b" << "a\\\"b";
        // CR LF, CR and LF each become one escaped CR LF. The pair must be taken as a whole, or it
        // would come out as two line ends.
        QTest::newRow("every line ending") << "a\r\nb\rc\nd" << "a\\r\\nb\\r\\nc\\r\\nd";
    }

    void escapeString()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(KorvantiWebUIControl::EscapeString(text), escaped);
    }

    void scriptStringKeepsText()
    {
        const QString text = QString::fromUtf8("a'b\"c\\d\r\ne\rf\ng\u2028h</script>\t😀");
        const QString literal = HtmlViewer::scriptString(text);
        // A raw line break would end the string literal in the script and leave it unparsable.
        QVERIFY(!literal.contains(QLatin1Char('\n')) && !literal.contains(QLatin1Char('\r')));
        // The literal is also valid JSON, so the JSON reader can undo the escapes and show that
        // not a character was lost.
        QCOMPARE(QJsonDocument::fromJson("[" + literal.toUtf8() + "]").array().at(0).toString(), text);

        // Control characters go as escapes, the whole literal exactly as long
        // as what it holds; a lone half of a pair becomes U+FFFD.
        const QString controls = QStringLiteral("x\x01\b\f\x1fy") + QChar(0xd800) + QStringLiteral("z") + QChar(0xdc00);
        const QString written = HtmlViewer::scriptString(controls);
        QCOMPARE(written, QStringLiteral("\"x\\u0001\\b\\f\\u001fy\ufffdz\ufffd\""));
    }

    void generatedNames()
    {
        const QString first = KorvantiWebUIControl::GenerateUUID();
        QCOMPARE(first.size(), 25);
        for (const QChar c : first)
            QVERIFY(c.isLetter() && c.unicode() < 128);
        QVERIFY(first != KorvantiWebUIControl::GenerateUUID());
    }

    void fileElements()
    {
        // Only files of the program's resources load in a page, from its own
        // scheme.
        const QString resources = SpecialFolders::resources();
        const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("resources"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/it's")));
        const QString file = QDir(folder).filePath(QStringLiteral("it's/style.css"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The file stays empty, as the helpers are only asked about its path.
        out.close();
        const QString elsewhere = TestEnvironment::writeFile(QDir(TestEnvironment::home()).filePath(QStringLiteral("other.css")), "");
        SpecialFolders::setResources(folder);
        // A folder, a missing file and a file outside the resources all give an empty string, so a
        // caller can add the result to a page without checking it.
        QCOMPARE(Helpers::AddCSSFile(folder + QStringLiteral("/it's")), QString());
        QCOMPARE(Helpers::AddJSFile(file + QStringLiteral(".missing")), QString());
        QCOMPARE(Helpers::AddCSSFile(elsewhere), QString());
        // A quote in the path cannot end the attribute.
        QCOMPARE(Helpers::AddCSSFile(file), QStringLiteral("<link rel='stylesheet' href='/~app/it%27s/style.css'>"));
        // The ending of the file plays no part: the caller picks the element, so a style sheet is
        // accepted as a script here.
        QCOMPARE(Helpers::AddJSFile(file), QStringLiteral("<script src='/~app/it%27s/style.css'></script>"));
        // The tests after this one need the real resources again.
        SpecialFolders::setResources(resources);
    }

    void icons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withPicture");
        QTest::addColumn<QString>("result");
        // A "<" that opens no tag stays as it is, and so do letters outside ASCII.
        QTest::newRow("no tags") << QString::fromUtf8("Grüße < 3") << false << QString::fromUtf8("Grüße < 3");
        QTest::newRow("icon tag") << "Home <fa-solid fa-house> end" << false
                                  << "Home <i class='fa-solid fa-house'></i> end";
        // The match ignores case and asks only for "fa" at the start. What stood in the tag
        // becomes the class, spelled as it was.
        QTest::newRow("any fa tag") << "<FAke>" << false << "<i class='FAke'></i>";
        QTest::newRow("picture tag without a picture") << "a<icon>b" << false << "a<icon>b";
        QTest::newRow("other tags stay") << QString::fromUtf8("ä<b>ö</b>ü") << true << QString::fromUtf8("ä<b>ö</b>ü");
    }

    void icons()
    {
        QFETCH(QString, text);
        QFETCH(bool, withPicture);
        QFETCH(QString, result);
        // Without a picture the image stays null, and a picture tag is then left in the text.
        QImage picture;
        if (withPicture) {
            picture = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::red);
        }
        QCOMPARE(Helpers::ParseForIcon(text, picture, 16, 16), result);
    }

    void pictureIcon()
    {
        QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        const QString markup = Helpers::ParseForIcon(QStringLiteral("x<ICON>y"), picture, 16, 16);
        // The encoded picture itself is not compared, only what stands around it. The tag is found
        // in capitals too, and the two sizes end up as width and height in pixels.
        QVERIFY(markup.startsWith(QStringLiteral("x<img src='data:image/png;base64,")));
        QVERIFY(markup.endsWith(QStringLiteral("' style='width:16px;height:16px;'>y")));
    }

    void messages()
    {
        // CR LF and plain LF are mixed on purpose, and a second blank line follows the body.
        const QString message = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/plain\nX-Note: a: b\r\n\r\n"
                                               "body 1\nbody 2\n\ntrailer");
        // The body runs from the first blank line to the next, so "trailer" is left out, and its
        // lines are joined with CR alone.
        QCOMPARE(Helpers::ParseContent(message), QStringLiteral("body 1\rbody 2"));
        const QHash<QString, QString> headers = Helpers::ParseHeaders(message);
        // The status line has no part in the headers, which leaves two.
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers.value(QStringLiteral("Content-Type")), QStringLiteral("text/plain"));
        // The value stops at the next colon, so "a: b" gives "a".
        QCOMPARE(headers.value(QStringLiteral("X-Note")), QStringLiteral("a"));
        QVERIFY(Helpers::ParseHeaders(QStringLiteral("HTTP/1.1 200 OK")).isEmpty());
        QCOMPARE(Helpers::ParseContent(QStringLiteral("no blank line")), QString());
    }
};

MARVOLIN_TEST_MAIN(TestWebUIProtocol)
#include "tst_webuiprotocol.moc"
