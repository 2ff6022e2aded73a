/*
 * Checks how SVG text becomes nodes, style properties, colours and numbers, without painting
 * anything. The style tests parse a short document, load a sheet into a DocumentTables and look at
 * the properties that result for an element. The parser tests compare SvgDocument::parse with
 * SvgDocument::parseWithReader by writing both results out as text through outcome(), so that a
 * difference in nodes, attributes or error number shows up as a difference between two strings.
 * That comparison also runs over the icon documents of KorvantiFontAwesome.
 */
#include "svg/korvantifontawesome.h"
#include "svg/style/svgcolor.h"
#include "svg/style/svgdocument.h"
#include "svg/style/svgexception.h"
#include "svg/style/svgnumber.h"
#include "svg/style/svgstyle.h"

#include "testenvironment.h"

#include <QtTest>

#include <functional>

using namespace KorvantiSVGPevrin;

namespace {

// The own style item of the root's first element child, with the rules of
// `sheet` loaded.
StyleItem ownStyle(const QString &element, const QString &sheet = QString())
{
    // The element has to be the first thing in the markup, since the first child of the root is
    // taken below without a check; an empty string would leave no child to take.
    const SvgDocument document = SvgDocument::parse(QStringLiteral("<svg>%1</svg>").arg(element));
    DocumentTables tables;
    loadCSS(sheet, tables);
    return buildStyleItem(*document.firstRoot()->children.front(), tables);
}

QString rgba(const QColor &c)
{
    // The HexRgb name leaves alpha out, so it is added as a number: half-opaque red is "#ff0000
    // 128".
    return QStringLiteral("%1 %2").arg(c.name(QColor::HexRgb)).arg(c.alpha());
}

// A parsed document as text, or the error it raised: "!1" for malformed XML.
QString outcome(const std::function<SvgDocument()> &parse)
{
    // Declared as a std::function because the lambda calls itself by name. Elements are written in
    // angle brackets with their children inside, and text in square brackets: an svg with a="1"
    // around the text b becomes <svg a={1}[b]>.
    std::function<void(const SvgNode &, QString &)> write = [&](const SvgNode &node, QString &out) {
        out += node.isElement() ? QLatin1Char('<') + node.name : QStringLiteral("[%1]").arg(node.value);
        for (const auto &attribute : node.attributes)
            out += QStringLiteral(" %1={%2}").arg(attribute.first, attribute.second);
        for (const auto &child : node.children)
            write(*child, out);
        if (node.isElement())
            out += QLatin1Char('>');
    };
    try {
        const SvgDocument document = parse();
        QString out;
        // Walks over the whole top level and not just the first root, so that anything kept beside
        // the root is compared as well.
        for (const auto &node : document.topLevel())
            write(*node, out);
        return out;
    } catch (const SVGException &e) {
        // Written nodes begin with an angle or a square bracket, so an error cannot be mistaken
        // for a document.
        return QStringLiteral("!%1").arg(e.errorNumber());
    }
}

} // namespace

class TestSvgStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("keyword with blanks and capitals") << "  AliceBlue " << "#f0f8ff 255";
        QTest::newRow("grey") << "grey" << "#808080 255";
        QTest::newRow("gray") << "gray" << "#808080 255";
        QTest::newRow("rgb") << "RGB(10,20,30)" << "#0a141e 255";
        QTest::newRow("rgb with blanks") << "rgb(10, 20, 30)" << "#0a141e 255";
        // Fractions are cut off, not rounded: 1.9 becomes 1.
        QTest::newRow("rgb truncates") << "rgb(1.9,2.9,3.9)" << "#010203 255";
        // Values are held to 0 to 255 each, so 300 and 1e400 become ff and -5 becomes 00.
        QTest::newRow("rgb clamps") << "rgb(300,-5,1e400)" << "#ff00ff 255";
        // A colour that cannot be read gives opaque black. The same holds for the rows on rgba,
        // the missing parenthesis, the bad hex digit and the unknown word.
        QTest::newRow("rgb two values") << "rgb(1,2)" << "#000000 255";
        QTest::newRow("rgba") << "rgba(1,2,3,0.5)" << "#000000 255";
        QTest::newRow("rgb unclosed") << "rgb(1,2,3" << "#000000 255";
        QTest::newRow("short hex") << "#F00" << "#ff0000 255";
        QTest::newRow("hex without #") << "f00" << "#ff0000 255";
        QTest::newRow("long hex") << "#FF0000" << "#ff0000 255";
        QTest::newRow("bad hex") << "#12345g" << "#000000 255";
        QTest::newRow("unknown word") << "currentColor" << "#000000 255";
    }

    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(rgba(determineColor(text)), expected);
    }

    void colourTableHasEverySvgKeyword()
    {
        // The exact count catches a name lost from the table, which the two samples below would
        // most likely miss.
        QCOMPARE(colorTable().size(), 147);
        QCOMPARE(rgba(determineColor(QStringLiteral("lightgoldenrodyellow"))), QStringLiteral("#fafad2 255"));
        QCOMPARE(rgba(determineColor(QStringLiteral("yellowgreen"))), QStringLiteral("#9acd32 255"));
    }

    void stopColours_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "#000000 255";
        // (1 - 0.5) x 255 is 127.5, cut to a transparency of 127, which leaves an alpha of 128.
        QTest::newRow("colour and opacity") << "stop-color:#ff0000;stop-opacity:0.5" << "#ff0000 128";
        // With no colour given the stop is black, and the opacity still applies.
        QTest::newRow("transparent") << "stop-opacity:0" << "#000000 0";
        // (1 - 0.8) x 255 is 50.99..., truncated to a transparency of 50.
        QTest::newRow("truncated") << "stop-opacity:0.8" << "#000000 205";
        QTest::newRow("blanks") << "stop-color : blue ; stop-opacity : 1" << "#0000ff 255";
        QTest::newRow("later wins") << "stop-color:red;stop-color:blue" << "#0000ff 255";
        // An opacity above 1 counts as fully opaque.
        QTest::newRow("out of range") << "stop-opacity:7" << "#000000 255";
    }

    void stopColours()
    {
        QFETCH(QString, style);
        QFETCH(QString, expected);
        QCOMPARE(rgba(DetermineStopColor(style)), expected);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // True when the number takes up the entire text. A value is returned either way, so "10px"
        // gives 10 with false.
        QTest::addColumn<bool>("whole");
        QTest::newRow("integer") << "42" << 42.0 << true;
        QTest::newRow("fraction") << "-0.25" << -0.25 << true;
        QTest::newRow("exponent") << "1.5e-3" << 0.0015 << true;
        QTest::newRow("unit") << "10px" << 10.0 << false;
        // The blank is skipped to reach the number, but it still counts against the text being
        // whole.
        QTest::newRow("leading blank") << " 7" << 7.0 << false;
        QTest::newRow("lone point") << "." << 0.0 << false;
        QTest::newRow("word") << "auto" << 0.0 << false;
        // An e with no digits after it is not part of the number, so the value is 2 and the e is
        // left over.
        QTest::newRow("exponent without digits") << "2e" << 2.0 << false;
        QTest::newRow("many digits") << "0.12345678901234567890" << 0.12345678901234568 << true;
        // A number too large for a double becomes the largest finite one, not infinity, and still
        // counts as whole.
        QTest::newRow("huge") << "1e999" << std::numeric_limits<double>::max() << true;
    }

    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, whole);
        bool isWhole = false;
        // The call sets isWhole, so the comparison of it has to come second.
        QCOMPARE(readNumber(text, isWhole), value);
        QCOMPARE(isWhole, whole);
        // NaN is neither below nor above a bound, and converting it to int is undefined in C++, so
        // it needs an answer of its own: 0.
        QCOMPARE(truncateToInt(std::nan(""), -5, 5), 0);
        QCOMPARE(truncateToInt(1e300, -5, 5), 5);
    }

    void cascadeOrder_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("fill");
        // Attributes, the style attribute and the class are applied in the order they are written
        // in the tag, and the later one wins. This row and the next three swap that order and
        // expect the other colour.
        QTest::newRow("attribute after style wins") << "<rect style=\"fill:blue\" fill=\"red\"/>" << "" << "red";
        QTest::newRow("style after attribute wins") << "<rect fill=\"red\" style=\"fill:blue\"/>" << "" << "blue";
        QTest::newRow("class after attribute wins")
            << "<rect fill=\"red\" class=\"c\"/>" << ".c{fill:green}" << "green";
        QTest::newRow("attribute after class wins")
            << "<rect class=\"c\" fill=\"red\"/>" << ".c{fill:green}" << "red";
        // A rule for the element type ranks below an attribute and only shows when nothing else
        // sets the property.
        QTest::newRow("type rule loses") << "<rect fill=\"red\"/>" << "rect{fill:green}" << "red";
        QTest::newRow("type rule alone") << "<RECT/>" << "rect{fill:green}" << "green";
        // The class value is looked up as one name, so "a b" does not find the rule for .a.
        QTest::newRow("two classes match nothing") << "<rect class=\"a b\"/>" << ".a{fill:green}" << "";
        QTest::newRow("class letter case and blanks") << "<rect class=\" C \"/>" << ".c{fill:green}" << "green";
        QTest::newRow("style value is trimmed") << "<rect style=\"fill: none \"/>" << "" << "none";
        // The middle declaration has a second colon in its value and is passed over, while the
        // ones before and after it still count.
        QTest::newRow("data URI declaration skipped")
            << "<rect style=\"fill:red;x:url(data:a);fill :blue\"/>" << "" << "blue";
        QTest::newRow("pseudo-class applies to the type") << "<rect/>" << "rect:hover{fill:green}" << "green";
        // A later rule with the same selector takes the place of the earlier one as a whole; the
        // two are not merged, so the fill is gone.
        QTest::newRow("second rule replaces the first")
            << "<rect class=\"c\"/>" << ".c{fill:green;stroke:red}.c{stroke:blue}" << "";
        // The comment stays part of the selector text, which then matches no class.
        QTest::newRow("comment spoils its selector") << "<rect class=\"c\"/>" << "/* x */.c{fill:green}" << "";
        QTest::newRow("charset before the rules")
            << "<rect class=\"c\"/>" << "@charset \"utf-8\";\n.c { fill : green; }" << "green";
        QTest::newRow("stray semicolon between rules")
            << "<rect class=\"d\"/>" << ".c{fill:red};.d{fill:green}" << "green";
        // Without its closing brace the rule is not loaded at all.
        QTest::newRow("unclosed rule") << "<rect class=\"c\"/>" << ".c{fill:green" << "";
    }

    void cascadeOrder()
    {
        QFETCH(QString, element);
        QFETCH(QString, sheet);
        QFETCH(QString, fill);
        QCOMPARE(LookupString(ownStyle(element, sheet), u"fill"), fill);
    }

    void attributesBecomeProperties()
    {
        const StyleItem own = ownStyle(QStringLiteral(
            "<rect xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 1 1\" xlink:href=\"#a\" "
            "style=\"  Stroke-Width : 2 Px\" x=\"5\" transform=\"scale(2)\"/>"));
        // Property names are stored in lower case, so viewBox has to be looked up as viewbox.
        QCOMPARE(own.value(u"viewbox"), QStringLiteral("0 0 1 1"));
        QVERIFY(!own.contains(u"xlink:href"));
        // In a style attribute the name is lowered and the outer blanks go, but the value keeps
        // its letter case and its inner blank. The sheet below treats the blanks in values
        // differently.
        QCOMPARE(own.value(u"stroke-width"), QStringLiteral("2 Px"));
        QCOMPARE(own.value(u"transform"), QStringLiteral("scale(2)"));
        // Blanks inside a style sheet's values are dropped.
        DocumentTables tables;
        loadCSS(QStringLiteral(".a { stroke-dasharray: 4 2 }"), tables);
        QCOMPARE(tables.mClasses.value(QStringLiteral(".a")).value(u"stroke-dasharray"), QStringLiteral("42"));
    }

    void mergeAndLookups()
    {
        StyleItem merged{{QStringLiteral("fill"), QStringLiteral("red")}, {QStringLiteral("r"), QStringLiteral("5")}};
        // Values of the second item overwrite those of the first, and properties it does not have,
        // here r, stay as they were.
        ApplyValues(merged, StyleItem{{QStringLiteral("fill"), QStringLiteral("blue")}});
        QCOMPARE(merged.value(u"fill"), QStringLiteral("blue"));
        QCOMPARE(LookupDouble(merged, u"r", 1), 5.0);
        QCOMPARE(LookupDouble(merged, u"cx", 1.5), 1.5);
        merged.insert(QStringLiteral("cx"), QString());
        // A property that is present but empty reads as 0. The default of 1.5 is for a property
        // that is missing.
        QCOMPARE(LookupDouble(merged, u"cx", 1.5), 0.0);
        QCOMPARE(LookupString(merged, u"stroke", QStringLiteral("none")), QStringLiteral("none"));
    }

    void styleElements()
    {
        const SvgDocument document = SvgDocument::parse(QStringLiteral(
            "<svg><style/><style type=\"TEXT/CSS\">\n<![CDATA[.a{fill:red}]]></style>"
            "<style type=\"text/sass\">.b{fill:red}</style>"
            "<defs><style>.c{fill:red}</style><g><style>.d{fill:red}</style></g></defs></svg>"));
        const SvgNode &root = *document.firstRoot();
        DocumentTables tables;
        // Sheets are loaded by walking the root's direct children: style elements go to
        // process_style and defs to process_defs, which finds the style elements inside.
        for (const auto &child : root.children) {
            if (child->isNamed(QLatin1String("style")))
                process_style(*child, tables);
            else if (child->isNamed(QLatin1String("defs")))
                process_defs(*child, tables);
        }
        QVERIFY(tables.mClasses.contains(QStringLiteral(".a")));
        // A type other than text/css keeps a sheet out. The letter case of the type does not
        // matter, and a style without a type is read as CSS.
        QVERIFY(!tables.mClasses.contains(QStringLiteral(".b")));
        QVERIFY(tables.mClasses.contains(QStringLiteral(".c")));
        // Only style elements directly inside defs are loaded, not one nested in a group there.
        QVERIFY(!tables.mClasses.contains(QStringLiteral(".d")));
    }

    void idTable()
    {
        const SvgDocument document = SvgDocument::parse(QStringLiteral(
            "<svg><g id=\"a\"><rect id=\"b\"/></g><rect id=\"a\"/><rect id=\"\"/><defs><path id=\"Z\"/></defs></svg>"));
        DocumentTables tables;
        BuildNodeDictionary(*document.firstRoot(), tables);
        // The three are #a, #b and #Z: the second element with the id a adds no entry, and neither
        // does the empty id.
        QCOMPARE(tables.mNodes.size(), 3);
        // The first element with an id keeps it, so #a is the group and not the later rect.
        QCOMPARE(tables.mNodes.value(QStringLiteral("#a"))->name, QStringLiteral("g"));
        QCOMPARE(tables.mNodes.value(QStringLiteral("#Z"))->name, QStringLiteral("path"));
        // Ids keep their letter case, unlike property and class names.
        QVERIFY(!tables.mNodes.contains(QStringLiteral("#z")));
    }

    // Plain documents are read without the XML reader, to the very same
    // nodes, and whatever is not plain reads as the XML reader reads it,
    // errors included.
    void plainDocumentsReadAsTheReaderReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        // No result is written down for these texts, because the XML reader supplies it.
        // Well-formed and malformed ones are mixed on purpose, since both ways have to agree on
        // the error as well.
        const QStringList texts{
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox='0 0 8 8'><!--! note --><path d=\"M0 0L8 8\"/></svg>"),
            QStringLiteral(" \n<svg>\n\t<g id = \"a\" >text &gt; more</g> tail <g/></svg>\n"),
            QStringLiteral("<svg>a<!-- c -->b<!---->c</svg>"),
            QStringLiteral("<svg a=\"x\ty\"/>"),
            QStringLiteral("<svg a=\"1\" a=\"2\"/>"),
            QStringLiteral("<svg a=\"1\"b=\"2\"/>"),
            QStringLiteral("<svg a=\"<\"/>"),
            QStringLiteral("<svg><g></svg>"),
            QStringLiteral("<svg></svg><svg></svg>"),
            QStringLiteral("<svg></svg>text"),
            QStringLiteral("<svg><!-- a -- b --></svg>"),
            QStringLiteral("<svg><!-- a ---></svg>"),
            QStringLiteral("<svg>]]></svg>"),
            QStringLiteral("<svg>\r\nline\rline</svg>"),
            QStringLiteral("<?xml version=\"1.0\"?><svg/>"),
            QStringLiteral("<!DOCTYPE svg [<!ENTITY e \"x\">]><svg>&e;</svg>"),
            QStringLiteral("\uFEFF<svg/>"),
            QStringLiteral("<svg>Grüße \U0001F600</svg>"),
            QStringLiteral("<svg><a:b x:y=\"1\"></a:b><c.d-e_f/></svg>"),
            QStringLiteral("<svg><g/ ></svg>"),
            QStringLiteral("<svg><a:1b/><c:-d/></svg>"),
            QStringLiteral("<svg :a=\"1\"/>"),
            QStringLiteral("<svg a:=\"1\"/>"),
            QStringLiteral("<svg a:b:c=\"1\"/>"),
            QStringLiteral("< svg/>"),
            QStringLiteral("<svg"),
            QStringLiteral("<svg a=\"1/>"),
            QStringLiteral(""),
            QStringLiteral("<g>").repeated(SvgDocument::kMaxDepth + 1),
        };
        // Rows are named by the first 40 characters, which keeps the very long last text readable
        // in the output.
        for (const QString &text : texts)
            QTest::newRow(qPrintable(text.left(40))) << text;
    }

    void plainDocumentsReadAsTheReaderReadsThem()
    {
        QFETCH(QString, text);
        QCOMPARE(outcome([&] { return SvgDocument::parse(text); }),
                 outcome([&] { return SvgDocument::parseWithReader(text); }));
    }

    void everyIconReadsAsTheReaderReadsIt()
    {
        using Types = KorvantiFontAwesome::IconTypes;
        int icons = 0;
        for (const Types style : {Types::Brands, Types::Solid, Types::Regular}) {
            for (const QString &name : KorvantiFontAwesome::Names(style)) {
                ++icons;
                const QString svg = KorvantiFontAwesome::Document(style, name);
                QCOMPARE(outcome([&] { return SvgDocument::parse(svg); }),
                         outcome([&] { return SvgDocument::parseWithReader(svg); }));
            }
        }
        // Without this check the loops would pass even if the name lists came back empty.
        QVERIFY(icons > 2000);
    }

    void parserRefusesWhatItCannotRead()
    {
        // Gives the number of the error that parsing raises, or 0 if the text is accepted; the
        // parsed document is thrown away.
        auto number = [](const QString &text) {
            try {
                SvgDocument::parse(text);
            } catch (const SVGException &e) {
                return e.errorNumber();
            }
            return 0;
        };
        QCOMPARE(number(QStringLiteral("<svg><g></svg>")), 1);
        QCOMPARE(number(QStringLiteral("<svg a=\"1\" a=\"2\"/>")), 1);
        // None of these groups is closed, which alone would be error 1. Getting 4 shows that the
        // depth is checked while the tags are being opened.
        QCOMPARE(number(QStringLiteral("<g>").repeated(SvgDocument::kMaxDepth + 1)), 4);
        QCOMPARE(number(QStringLiteral("<svg><!-- note --><?pi x?>text<![CDATA[more]]></svg>")), 0);
        const SvgDocument document = SvgDocument::parse(QStringLiteral("<svg>a<!-- c -->b<![CDATA[<c>]]></svg>"));
        // Text on both sides of a comment and the CDATA after it join into a single text node, and
        // the <c> inside the CDATA stays text instead of becoming an element.
        QCOMPARE(document.firstRoot()->children.size(), size_t(1));
        QCOMPARE(document.firstRoot()->children.front()->value, QStringLiteral("ab<c>"));
    }
};

MARVOLIN_TEST_MAIN(TestSvgStyle)
#include "tst_svgstyle.moc"
