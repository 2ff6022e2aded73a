/*
 * Renders small SVG documents written inline and checks the pixels that come out. Most tests wrap
 * a fragment with svg(), turn it into an image with ToPicture, then read single pixels through
 * at() and covered() or count them with coveredIn(). ToPicture answers a document it refuses with
 * a null image, while DrawSVG throws an SVGException, whose number drawError() hands back. With
 * the default view box of 100 x 100 one user unit is one pixel, so coordinates in the markup can
 * be read as pixel positions. The tests share no state; the pictures, targets and painters are
 * local to the function that uses them.
 */
#include "svg/render/documentrenderer.h"
#include "svg/render/imagepainter.h"
#include "svg/style/svgexception.h"

#include "testenvironment.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QtTest>

using namespace KorvantiSVGPevrin;

namespace {

// A default view box of 100 x 100 keeps user units and pixels the same; tests pass another one
// when the size itself matters.
QString svg(const QString &content, const QString &viewBox = QStringLiteral("0 0 100 100"))
{
    // Both markers are filled in one pass by the two-argument arg, so percent signs in the
    // content, such as offset="100%", are not taken for markers.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "viewBox=\"%1\">%2</svg>")
        .arg(viewBox, content);
}

// The colour comes back unpremultiplied: blue at half opacity reads as blue 255 with alpha 128,
// which fillAndStroke depends on.
QColor at(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The bound of 200 leaves out edge pixels that are only partly inside a shape. A false answer
// therefore does not mean the pixel is clear; tests that need that compare alpha with 0 or use
// coveredIn().
bool covered(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).alpha() > 200;
}

// A null image has no rows, so it counts as empty too. Callers that care about the difference
// check isNull() first.
bool empty(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

// The number of pixels of the picture with any coverage in the rectangle.
int coveredIn(const QImage &image, const QRect &area)
{
    int count = 0;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=.
    // QRect(0, 28, 50, 4) scans rows 28 to 31. The area has to lie within the image, because
    // QImage::pixel gives no meaningful value outside it.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    }
    return count;
}

// The prefix is everything before the comma, and the comma is added here. embeddedImages passes a
// made-up prefix to show that its wording does not matter.
QString pngDataUri(const QImage &image, const QString &prefix = QStringLiteral("data:image/png;base64"))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG is lossless, so the exact colours and the transparent pixel of a test image survive the
    // trip through the URI.
    image.save(&buffer, "PNG");
    return prefix + QLatin1Char(',') + QString::fromLatin1(bytes.toBase64());
}

// Returns the number of the SVGException that drawing raises, or 0 when the text is drawn without
// one.
int drawError(const QString &text)
{
    QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    try {
        // The first four numbers are the destination rectangle and the last four the source
        // rectangle. Here they are equal, so nothing is scaled.
        DrawSVG(painter, text, 0, 0, 100, 100, 0, 0, 100, 100);
    } catch (const SVGException &e) {
        return e.errorNumber();
    }
    return 0;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the slot of the same name without the ending, which then runs once per row.
class TestSvgRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pictureSize_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid size, which is what QSize() makes, stands for a null picture.
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty text") << "" << QSize();
        QTest::newRow("empty document") << svg(QString(), QStringLiteral("0 0 512 512")) << QSize(512, 512);
        QTest::newRow("icon shape") << svg(QString(), QStringLiteral("0 0 448 512")) << QSize(448, 512);
        // This row and the next two fix the accepted form of the view box: four numbers parted by
        // single blanks. Commas, a missing number or a doubled blank give no picture.
        QTest::newRow("commas") << svg(QString(), QStringLiteral("0,0,512,512")) << QSize();
        QTest::newRow("three numbers") << svg(QString(), QStringLiteral("0 0 512")) << QSize();
        QTest::newRow("double blank") << svg(QString(), QStringLiteral("0  0 512 512")) << QSize();
        QTest::newRow("no view box") << "<svg/>" << QSize();
        QTest::newRow("no svg root") << "<g viewBox=\"0 0 10 10\"/>" << QSize();
        QTest::newRow("not XML") << "<svg viewBox=\"0 0 10 10\">" << QSize();
        // The view box is well formed here; its size alone is the reason for the null picture.
        QTest::newRow("too large") << svg(QString(), QStringLiteral("0 0 100000 100000")) << QSize();
    }

    void pictureSize()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const QImage picture = ToPicture(text);
        // Checked in both directions: a picture where none is expected fails just as a missing one
        // does. Size and content are looked at only when there is a picture.
        QCOMPARE(picture.isNull(), !size.isValid());
        if (!picture.isNull()) {
            QCOMPARE(picture.size(), size);
            QVERIFY(empty(picture));
        }
    }

    void viewBoxOriginMovesNothing()
    {
        const QImage picture = ToPicture(svg(QStringLiteral("<rect x=\"10\" y=\"20\" width=\"5\" height=\"5\"/>"),
                                             QStringLiteral("10 20 100 100")));
        // The rect spans (10, 20) to (15, 25) in user units and is found at those same pixels.
        // Were the view box origin subtracted, it would cover (0, 0) to (5, 5) and the second
        // check would fail.
        QVERIFY(covered(picture, 12, 22));
        QVERIFY(!covered(picture, 2, 2));
    }

    void fillAndStroke()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
            "<rect x=\"20\" y=\"0\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"/>"
            "<rect x=\"40\" y=\"0\" width=\"10\" height=\"10\" fill=\"blue\" fill-opacity=\"0.5\"/>"
            "<rect x=\"60\" y=\"0\" width=\"10\" height=\"10\" style=\"fill: none; stroke: lime; stroke-width: 2\"/>"
            "<rect x=\"80\" y=\"0\" width=\"10\" height=\"10\" fill=\"blue\" fill-opacity=\"0\"/>"
            "<line x1=\"0\" y1=\"30\" x2=\"50\" y2=\"30\" fill=\"red\"/>"
            "<line x1=\"0\" y1=\"40\" x2=\"50\" y2=\"40\" stroke=\"red\" stroke-width=\"4\"/>")));
        // No fill is given for the first rect, so it is painted black.
        QCOMPARE(at(picture, 5, 5), QColor(Qt::black));
        // A stroke is centred on the outline: width 2 at x = 20 reaches from 19 to 21, so column
        // 20 is wholly red, while the inside at x = 25 stays clear.
        QCOMPARE(at(picture, 20, 5), QColor(Qt::red));
        QCOMPARE(at(picture, 25, 5).alpha(), 0);
        // Half of 255 is 127.5, which rounds up to 128.
        QCOMPARE(at(picture, 45, 5).alpha(), 128);
        QCOMPARE(at(picture, 45, 5).blue(), 255);
        // "fill: none" with a blank after the colon is none.
        QCOMPARE(at(picture, 65, 5).alpha(), 0);
        // The keyword lime is #00ff00, the value of Qt::green; the keyword green would be the
        // darker #008000.
        QCOMPARE(at(picture, 60, 5), QColor(Qt::green));
        QCOMPARE(at(picture, 85, 5).alpha(), 0);
        // A line is stroked only.
        QCOMPARE(coveredIn(picture, QRect(0, 28, 50, 4)), 0);
        // Width 4 around y = 40 covers rows 38 to 41.
        QCOMPARE(at(picture, 25, 40), QColor(Qt::red));
    }

    // A fill covers each pixel by the area of it inside the path: half a
    // pixel is half the alpha, a figure inside another one turning the same
    // way stays filled, one turning the other way is a hole, and what lies
    // outside the picture adds nothing inside it.
    void fillsCoverTheirArea_data()
    {
        QTest::addColumn<QString>("d");
        QTest::addColumn<QStringList>("alpha"); // rows 1 to 6 of an 8 x 8 picture, columns 1 to 6
        // The outline ends at fractions of a pixel. The corner pixel (1, 1) is covered by 0.5 x
        // 0.75 = 0.375, and 0.375 x 255 rounds to 96. The top edge gives 0.75 x 255, or 191, and
        // the left edge 0.5 x 255, or 128.
        QTest::newRow("inside the same way")
            << "M1.5 1.25 L6.5 1.25 L6.5 6.75 L1.5 6.75 Z M3 3 L5 3 L5 5 L3 5 Z"
            << QStringList{"96 191 191 191 191 96", "128 255 255 255 255 128", "128 255 255 255 255 128",
                           "128 255 255 255 255 128", "128 255 255 255 255 128", "96 191 191 191 191 96"};
        // The inner square now goes down first instead of right, so its turns cancel those of the
        // outer one. The pixels in columns 3 and 4 of rows 3 and 4 drop to 0.
        QTest::newRow("hole")
            << "M1.5 1.25 L6.5 1.25 L6.5 6.75 L1.5 6.75 Z M3 3 L3 5 L5 5 L5 3 Z"
            << QStringList{"96 191 191 191 191 96", "128 255 255 255 255 128", "128 255 0 0 255 128",
                           "128 255 0 0 255 128", "128 255 255 255 255 128", "96 191 191 191 191 96"};
        // The band is one unit high in each column, so the alphas of a column add up to 255: 170 +
        // 85 in the first, 21 + 213 + 21 in the second.
        QTest::newRow("slanted")
            << "M1 1 L7 5 L7 6 L1 2 Z"
            << QStringList{"170 21 0 0 0 0", "85 213 85 0 0 0", "0 21 170 170 21 0", "0 0 0 85 213 85",
                           "0 0 0 0 21 170", "0 0 0 0 0 0"};
        // The band from y = 3 to 4.5 runs far past both sides and must fill row 3 and half of row
        // 4. The second figure reaches y = 0 only near x = 24, right of the 8 pixel picture, so it
        // must not change a row.
        QTest::newRow("beyond the picture")
            << "M-40 3 L40 3 L40 4.5 L-40 4.5 Z M4 -30 L30 9 L6.5 -30 Z"
            << QStringList{"0 0 0 0 0 0", "0 0 0 0 0 0", "255 255 255 255 255 255", "128 128 128 128 128 128",
                           "0 0 0 0 0 0", "0 0 0 0 0 0"};
    }

    void fillsCoverTheirArea()
    {
        QFETCH(QString, d);
        QFETCH(QStringList, alpha);
        const QImage picture = ToPicture(svg(QStringLiteral("<path d=\"%1\"/>").arg(d), QStringLiteral("0 0 8 8")));
        QCOMPARE(picture.size(), QSize(8, 8));
        // The outermost rows and columns are not compared. Row 1 of the picture belongs to the
        // first string, hence the y - 1 below.
        for (int y = 1; y <= 6; ++y) {
            QStringList row;
            for (int x = 1; x <= 6; ++x)
                row << QString::number(qAlpha(picture.pixel(x, y)));
            QCOMPARE(row.join(QLatin1Char(' ')), alpha.at(y - 1));
        }
    }

    void strokesSurviveRotationAndMirror()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<g transform=\"rotate(90 50 50)\"><line x1=\"10\" y1=\"50\" x2=\"90\" y2=\"50\" stroke=\"red\" stroke-width=\"4\"/></g>"
            "<g transform=\"scale(-1 1) translate(-100 0)\"><line x1=\"10\" y1=\"90\" x2=\"40\" y2=\"90\" stroke=\"red\" stroke-width=\"4\"/></g>")));
        // A quarter turn about (50, 50) stands the line from (10, 50) to (90, 50) upright at x =
        // 50, from y = 10 to 90.
        QCOMPARE(at(picture, 50, 20), QColor(Qt::red));
        // The translation acts first and the mirror second, so x becomes 100 - x: the line from 10
        // to 40 lands on 60 to 90. Column 75 is red and column 25, inside the unmirrored line, is
        // clear.
        QCOMPARE(at(picture, 75, 90), QColor(Qt::red));
        QCOMPARE(at(picture, 25, 90).alpha(), 0);
    }

    void dashesCapsAndJoins()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<line x1=\"0\" y1=\"10\" x2=\"100\" y2=\"10\" stroke=\"red\" stroke-width=\"2\" stroke-dasharray=\"10  10\"/>"
            "<line x1=\"10\" y1=\"30\" x2=\"20\" y2=\"30\" stroke=\"red\" stroke-width=\"10\" stroke-linecap=\"square\"/>"
            "<line x1=\"10\" y1=\"60\" x2=\"100\" y2=\"60\" stroke=\"red\" stroke-width=\"2\" stroke-dasharray=\"-1 5\"/>")));
        // Two blanks between the dash lengths still read as a pattern of 10 on and 10 off: painted
        // from 0 to 10, clear to 20, painted again to 30.
        QCOMPARE(at(picture, 5, 10), QColor(Qt::red));
        QCOMPARE(at(picture, 15, 10).alpha(), 0);
        QCOMPARE(at(picture, 25, 10), QColor(Qt::red));
        // A square cap adds half the stroke width at each end. With width 10 the line that starts
        // at x = 10 is painted from x = 5.
        QCOMPARE(at(picture, 7, 30), QColor(Qt::red));
        // A negative dash makes the pattern unusable: the line is solid.
        QCOMPARE(at(picture, 50, 60), QColor(Qt::red));
    }

    void linearGradients()
    {
        // One reference is spelled URL and another url, and both have to find their gradient.
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<defs><linearGradient id=\"g\"><stop offset=\"0\" style=\"stop-color:#ff0000\"/>"
            "<stop offset=\"100%\" style=\"stop-color:#0000ff\"/></linearGradient>"
            "<linearGradient id=\"half\" x1=\"0\" x2=\"0.5\"><stop offset=\"0\" style=\"stop-color:#00ff00\"/>"
            "<stop offset=\"1\" style=\"stop-color:#00ff00;stop-opacity:0\"/></linearGradient></defs>"
            "<rect x=\"0\" y=\"0\" width=\"100\" height=\"20\" fill=\"URL(#g)\"/>"
            "<rect x=\"0\" y=\"30\" width=\"100\" height=\"20\" fill=\"url(#half)\"/>"
            "<rect x=\"0\" y=\"60\" width=\"10\" height=\"10\" fill=\"url(#nothing)\"/>")));
        // Without x2 the gradient spans the whole box, left to right.
        QVERIFY(at(picture, 2, 10).red() > 240);
        QVERIFY(at(picture, 97, 10).blue() > 240);
        QVERIFY(at(picture, 50, 10).red() > 100 && at(picture, 50, 10).blue() > 100);
        // Stops keep their opacity; past x2 the last stop pads.
        QVERIFY(at(picture, 2, 40).alpha() > 240);
        // An x2 of 0.5 on a box 100 wide ends the ramp at x = 50. The pixel at 80 lies beyond that
        // and takes the last stop, whose opacity is 0.
        QCOMPARE(at(picture, 80, 40).alpha(), 0);
        // A reference to no element falls back to the colour reading: black.
        QCOMPARE(at(picture, 5, 65), QColor(Qt::black));
    }

    void basicShapes()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" rx=\"10\"/>"
            "<rect x=\"30\" y=\"0\" width=\"0\" height=\"20\"/>"
            "<circle cx=\"60\" cy=\"10\" r=\"10\"/>"
            "<ellipse cx=\"90\" cy=\"10\" rx=\"10\"/>"
            "<g r=\"5\"><circle cx=\"10\" cy=\"40\"/></g>"
            "<polyline points=\"30,30 50,50 70,30\" stroke=\"red\" stroke-width=\"2\"/>"
            "<polygon points=\" 80,30 100,30 90,50\"/>"
            "<polygon points=\"10 60 30 60 20 80\"/>")));
        // A rounded rect with rx half its size is a circle.
        QVERIFY(!covered(picture, 1, 1));
        // With r = 10 the corner pixel lies outside the curve although it is inside the rect's
        // box, so the pair of checks tells a circle from a plain square.
        QVERIFY(covered(picture, 10, 10));
        // A rect of width 0 stands at x = 30; the two columns just left of its edge have to stay
        // clear.
        QCOMPARE(coveredIn(picture, QRect(28, 0, 2, 20)), 0);
        QVERIFY(covered(picture, 60, 10) && !covered(picture, 51, 1));
        // An ellipse does not borrow a missing radius.
        QCOMPARE(coveredIn(picture, QRect(81, 1, 18, 18)), 0);
        // A circle takes its radius from the enclosing group.
        QVERIFY(covered(picture, 10, 40) && !covered(picture, 10, 47));
        // A polyline is filled as if closed and stroked open.
        QCOMPARE(at(picture, 50, 35), QColor(Qt::black));
        // The point (40, 40) is the middle of the left leg from (30, 30) to (50, 50).
        QCOMPARE(at(picture, 40, 40), QColor(Qt::red));
        // The fill reaches up to the line between the two ends, at y = 30. A stroke that closed
        // the figure would cover rows 29 and 30 and turn this pixel red.
        QCOMPARE(at(picture, 50, 30), QColor(Qt::black));
        // The points of this polygon begin with a blank, which must not spoil them.
        QVERIFY(covered(picture, 90, 35));
        // Points without commas are no points.
        QCOMPARE(coveredIn(picture, QRect(10, 60, 20, 20)), 0);
    }

    void groupsAndReferences()
    {
        // The use of #p stands before the element with that id, so a reference has to work forward
        // in the document as well as back.
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<defs><rect id=\"r\" width=\"10\" height=\"10\" fill=\"blue\"/></defs>"
            "<g transform=\"translate(20 0)\" fill=\"red\"><rect width=\"10\" height=\"10\"/></g>"
            "<g transform=\"translate(40 0)\"><use xlink:href=\"#r\" transform=\"translate(50 50)\" fill=\"red\"/></g>"
            "<g transform=\"translate(0 30)\"><path d=\"M0 0 h10 v10 h-10z\"/></g>"
            "<use xlink:href=\"#p\" x=\"40\" y=\"60\"/>"
            "<symbol><rect x=\"60\" y=\"80\" width=\"10\" height=\"10\"/></symbol>"
            "<Path id=\"p\" d=\"m 0 0 h10 v10 h-10z\" fill=\"lime\"/>")));
        // The group's fill and transform reach its children.
        QCOMPARE(at(picture, 25, 5), QColor(Qt::red));
        // The adjusted rectangle covers columns 10 to 19 only. Columns 0 to 9 are left out because
        // the lime path is painted there at its own place.
        QCOMPARE(coveredIn(picture, QRect(0, 0, 20, 10).adjusted(10, 0, 0, 0)), 0);
        // A use paints its target with the use's parent matrix (its own
        // transform is not applied), and the target's own fill wins.
        QCOMPARE(at(picture, 45, 5), QColor(Qt::blue));
        // If the use's own translate(50 50) were applied after its group's translate(40 0), the
        // blue square would land exactly on this area.
        QCOMPARE(coveredIn(picture, QRect(90, 50, 10, 10)), 0);
        QCOMPARE(at(picture, 5, 35), QColor(Qt::black));
        // A path reached through a use starts at the use's x and y, and is
        // painted at its own place too.
        QCOMPARE(at(picture, 45, 65), QColor(Qt::green));
        // The element is written Path with a capital, yet it is painted like a path.
        QCOMPARE(at(picture, 5, 5), QColor(Qt::green));
        // A defs element and a symbol paint nothing where they stand.
        QCOMPARE(coveredIn(picture, QRect(60, 80, 10, 10)), 0);
    }

    void styleSheetsActWhereTheyStand()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<rect class=\"a\" x=\"0\" width=\"10\" height=\"10\"/>"
            "<style>.a { fill: red }</style>"
            "<rect class=\"a\" x=\"20\" width=\"10\" height=\"10\"/>"
            "<defs><style><![CDATA[.b { fill: blue }]]></style></defs>"
            "<rect class=\"b\" x=\"40\" width=\"10\" height=\"10\"/>")));
        // The first rect carries the same class as the second but stands before the sheet, so it
        // keeps the black fill.
        QCOMPARE(at(picture, 5, 5), QColor(Qt::black));
        QCOMPARE(at(picture, 25, 5), QColor(Qt::red));
        // A sheet inside defs, wrapped in CDATA, reaches later elements just like one directly
        // under the root.
        QCOMPARE(at(picture, 45, 5), QColor(Qt::blue));
    }

    void errorsEndTheDocument()
    {
        // The numbers tell the kinds of failure apart: 1 for malformed XML, 2 for path data, 3 for
        // a use without a target it can find. Empty text is no failure and yields 0.
        QCOMPARE(drawError(QStringLiteral("<svg><g></svg>")), 1);
        // A moveto takes its numbers in pairs, and the 3 is left without a partner.
        QCOMPARE(drawError(svg(QStringLiteral("<path d=\"M 1 2 3\"/>"))), 2);
        QCOMPARE(drawError(svg(QStringLiteral("<use/>"))), 3);
        QCOMPARE(drawError(svg(QStringLiteral("<use xlink:href=\"#missing\"/>"))), 3);
        QCOMPARE(drawError(QString()), 0);
        // Nothing of a failed document reaches the target, not even what was
        // painted before the error.
        QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined content, so it has to be cleared before empty() can say
        // anything about the drawing.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        QVERIFY_THROWS_EXCEPTION(SVGException,
                                 DrawSVG(painter, svg(QStringLiteral("<rect width=\"50\" height=\"50\"/><path d=\"5\"/>")),
                                         0, 0, 100, 100, 0, 0, 100, 100));
        // The painter is ended before the image is read, so that the pixels are final.
        painter.end();
        QVERIFY(empty(target));
        // The same document through ToPicture gives a null image instead of an exception.
        QVERIFY(ToPicture(svg(QStringLiteral("<rect width=\"50\" height=\"50\"/><path d=\"5\"/>"))).isNull());
    }

    void drawIntoAnyPainter()
    {
        QImage target(200, 100, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        // Width 50% of the target's 200: the root's picture is 100 x 100 and
        // ends there.
        DrawSVG(painter,
                QStringLiteral("<svg width=\"50%\"><rect width=\"150\" height=\"10\" fill=\"red\"/></svg>"),
                0, 0, 200, 100, 0, 0, 200, 100);
        // The source rectangle scaled into the destination.
        DrawSVG(painter, svg(QStringLiteral("<rect width=\"10\" height=\"10\" fill=\"blue\"/>")), 0, 50, 40, 40, 0, 0,
                20, 20);
        painter.end();
        QCOMPARE(at(target, 90, 5), QColor(Qt::red));
        QCOMPARE(at(target, 110, 5).alpha(), 0);
        // A source of 20 x 20 into a destination of 40 x 40 doubles everything, so the 10 x 10
        // rect covers (0, 50) to (20, 70). The point (15, 65) is inside and (25, 75) outside.
        QCOMPARE(at(target, 15, 65), QColor(Qt::blue));
        QCOMPARE(at(target, 25, 75).alpha(), 0);
    }

    void textRuns()
    {
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<text x=\"5\" y=\"30\" font-size=\"20\" fill=\"blue\">Hello</text>"
            "<text x=\"95\" y=\"60\" font-size=\"20\" text-anchor=\"end\">End</text>"
            "<text x=\"10\" y=\"90\" fill=\"none\">None</text>"
            "<text x=\"50\" y=\"50\"> </text>"),
            QStringLiteral("0 0 100 100")));
        // Glyph shapes depend on the font, so the tests on text count pixels against a low bound
        // instead of comparing single ones.
        QVERIFY(coveredIn(picture, QRect(5, 10, 60, 22)) > 20);
        // None of the letters in Hello goes below the baseline at y = 30; row 30 itself is left
        // out as a margin.
        QCOMPARE(coveredIn(picture, QRect(0, 31, 100, 8)), 0);
        // The end anchor ends the run at x.
        QVERIFY(coveredIn(picture, QRect(60, 40, 35, 22)) > 10);
        QCOMPARE(coveredIn(picture, QRect(96, 40, 4, 22)), 0);
        QCOMPARE(coveredIn(picture, QRect(0, 70, 100, 30)), 0);
    }

    void transformedTextShows()
    {
        // A rotated run goes through a picture and the warp; its glyphs land
        // where the run matrix puts them.
        const QImage picture = ToPicture(svg(QStringLiteral(
            "<text x=\"20\" y=\"20\" font-size=\"16\" transform=\"rotate(90 20 20)\">WWWW</text>"
            "<text font-size=\"10\" transform=\"translate(50 90) scale(3 1)\"><tspan x=\"0\" y=\"0\">M</tspan></text>")));
        // Rotated by a quarter: the run runs down from (20, 20), the tops of
        // its glyphs toward larger x.
        QVERIFY(coveredIn(picture, QRect(20, 20, 16, 40)) > 30);
        // The run starts at (20, 20), and the strips above and left of it are checked up to 18,
        // which leaves a margin of two pixels.
        QCOMPARE(coveredIn(picture, QRect(0, 0, 100, 18)), 0);
        QCOMPARE(coveredIn(picture, QRect(0, 0, 18, 100)), 0);
        // The tspan sits at the origin of its matrix, so its baseline is at y = 90 and the letter
        // grows to the right from x = 50, three times as wide as normal.
        QVERIFY(coveredIn(picture, QRect(50, 80, 40, 11)) > 20);

        // Of a slanted run of a huge font only the part that lands on the
        // picture is drawn, and it lands where the whole run would.
        const QImage block = ToPicture(svg(QStringLiteral(
            "<text x=\"-200\" y=\"3000\" font-size=\"4096\" transform=\"skewX(30)\">%1</text>"
            "<text x=\"24\" y=\"3000\" font-size=\"4096\" fill=\"red\" transform=\"rotate(0.1)\">%1</text>")
            .arg(QString(3, QChar(0x2588))), QStringLiteral("0 0 48 40")));
        // The character is the full block, so the runs together have to leave none of the 1920
        // pixels clear; a gap would show where a part was cut wrongly.
        QCOMPARE(coveredIn(block, block.rect()), 48 * 40);
        QCOMPARE(at(block, 20, 20), QColor(Qt::black));
        // The red run is painted last and starts at x = 24. A turn of 0.1 degrees moves that edge
        // by less than a tenth of a pixel over 40 rows, so column 20 stays black and column 28 is
        // red.
        QCOMPARE(at(block, 28, 20), QColor(Qt::red));
    }

    void embeddedImages()
    {
        QImage small(16, 8, QImage::Format_ARGB32);
        small.fill(QColor(255, 0, 0, 255));
        // One clear pixel in the corner shows both that alpha is kept and that the image lands
        // exactly at (10, 20).
        small.setPixelColor(0, 0, QColor(0, 0, 0, 0));
        const QString uri = pngDataUri(small);
        QImage picture = ToPicture(svg(QStringLiteral("<image x=\"10\" y=\"20\" xlink:href=\"%1\"/>"
                                                      "<image x=\"50\" y=\"50\" xlink:href=\"plain.png\"/>")
                                           .arg(uri)));
        QCOMPARE(at(picture, 11, 21), QColor(Qt::red));
        QCOMPARE(at(picture, 10, 20).alpha(), 0);
        // Without width and height the image keeps its own 16 x 8 pixels: the last one is (10 +
        // 15, 20 + 7), and (26, 28) is the first beyond it.
        QCOMPARE(at(picture, 25, 27), QColor(Qt::red));
        QCOMPARE(at(picture, 26, 28).alpha(), 0);
        // Anything before the comma is taken for a data URI's head.
        picture = ToPicture(svg(QStringLiteral("<image transform=\"scale(2)\" x=\"10\" y=\"20\" href=\"%1\"/>")
                                    .arg(pngDataUri(small, QStringLiteral("whatever")))));
        // Scaled by 2, the image covers (20, 40) to (52, 56). This one is named by a plain href,
        // without the xlink prefix.
        QCOMPARE(at(picture, 40, 50), QColor(Qt::red));
        QCOMPARE(at(picture, 48, 54), QColor(Qt::red));
        QCOMPARE(at(picture, 54, 58).alpha(), 0);
        // Bytes that are no raster picture end the document.
        QVERIFY(ToPicture(svg(QStringLiteral("<image xlink:href=\"data:,AAAA\"/>"))).isNull());
        QVERIFY(loadImage(QStringLiteral("no comma")).isNull());
    }

    void hostileDocuments_data()
    {
        QTest::addColumn<QString>("text");
        // Tells whether a picture is expected; false means a null one. What the picture shows is
        // not checked by these rows.
        QTest::addColumn<bool>("picture");
        QTest::newRow("huge picture") << svg(QString(), QStringLiteral("0 0 2000000000 2000000000")) << false;
        // The view box is small here; the large size comes from the width and height of the root.
        QTest::newRow("huge root size")
            << QStringLiteral("<svg viewBox=\"0 0 10 10\" width=\"1e9\" height=\"1e9\"><rect width=\"5\" height=\"5\"/></svg>")
            << false;
        // A cycle of references is not an error in this row and the next two: the document still
        // has to give a picture.
        QTest::newRow("self-referencing use")
            << svg(QStringLiteral("<use id=\"u\" xlink:href=\"#u\"/><rect width=\"5\" height=\"5\"/>")) << true;
        QTest::newRow("uses referencing each other")
            << svg(QStringLiteral("<g id=\"a\"><use xlink:href=\"#b\"/></g><g id=\"b\"><use xlink:href=\"#a\"/></g>"))
            << true;
        QTest::newRow("use inside its target") << svg(QStringLiteral("<g id=\"g\"><rect width=\"5\" height=\"5\"/>"
                                                                     "<use xlink:href=\"#g\"/></g>"))
                                               << true;
        // Each level holds ten uses of the level below, so twenty levels ask for 10^20 rects from
        // a short text. The document has to be refused before that work is done.
        QString bomb = QStringLiteral("<rect id=\"l0\" width=\"1\" height=\"1\"/>");
        for (int level = 1; level <= 20; ++level) {
            bomb += QStringLiteral("<g id=\"l%1\">").arg(level);
            for (int i = 0; i < 10; ++i)
                bomb += QStringLiteral("<use xlink:href=\"#l%1\"/>").arg(level - 1);
            bomb += QStringLiteral("</g>");
        }
        QTest::newRow("exponential uses") << svg(QStringLiteral("<defs>%1</defs><use xlink:href=\"#l20\"/>").arg(bomb))
                                          << false;
        // Every group is closed, so only the depth can be the reason for the refusal.
        QTest::newRow("ten thousand nested groups")
            << svg(QStringLiteral("<g>").repeated(10000) + QStringLiteral("</g>").repeated(10000)) << false;
        // The embedded document is valid SVG, but an image element takes raster pictures only.
        QTest::newRow("embedded SVG image")
            << svg(QStringLiteral("<image xlink:href=\"data:image/svg+xml;base64,%1\"/>")
                       .arg(QString::fromLatin1(svg(QStringLiteral("<rect width=\"9\" height=\"9\"/>")).toUtf8().toBase64())))
            << false;
        // 360 lines per arc: past the bound on path segments, so refused.
        QTest::newRow("endless arcs")
            << svg(QStringLiteral("<path d=\"M 0 0%1\"/>").arg(QStringLiteral(" a 50 50 0 1 1 0 1 a 50 50 0 1 1 0 -1").repeated(20000)))
            << false;
        // The outline is 400 long, which makes about four million dashes and gaps of 0.0001. The
        // document is still expected to give a picture.
        QTest::newRow("tiny dashes")
            << svg(QStringLiteral("<rect width=\"100\" height=\"100\" fill=\"none\" stroke=\"red\" stroke-dasharray=\"%1\"/>")
                       .arg(QStringLiteral("0.0001 ").repeated(5000)))
            << true;
        QTest::newRow("huge warp")
            << svg(QStringLiteral("<text transform=\"rotate(1) scale(100000)\">Wide</text>")) << true;
        QString slanted;
        // The 200 runs vary in skew from 10 to 49 degrees and in rotation from 0 to 6, each with
        // twenty letters far larger than the picture.
        for (int i = 0; i < 200; ++i)
            slanted += QStringLiteral("<text y=\"3000\" font-size=\"4096\" transform=\"skewX(%1) rotate(%2)\">%3</text>")
                           .arg(10 + i % 40).arg(i % 7).arg(QString(20, QLatin1Char('W')));
        QTest::newRow("large slanted runs") << svg(slanted, QStringLiteral("0 0 48 40")) << true;
        // 1e999 is beyond the range of a double, and 1e308 is within it but overflows when
        // doubled. Neither may end the document.
        QTest::newRow("not a number")
            << svg(QStringLiteral("<rect width=\"1e999\" height=\"1e999\" rx=\"1e999\" transform=\"scale(1e999) rotate(1e999)\"/>"
                                  "<circle r=\"1e308\" stroke=\"red\" stroke-width=\"1e308\"/>"))
            << true;
    }

    void hostileDocuments()
    {
        QFETCH(QString, text);
        QFETCH(bool, picture);
        QElapsedTimer timer;
        // Started after the row is fetched, so the time measured is that of ToPicture and the
        // checks on its result.
        timer.start();
        const QImage result = ToPicture(text);
        QCOMPARE(!result.isNull(), picture);
        if (!result.isNull())
            QVERIFY(result.width() <= kMaxPictureSide && result.height() <= kMaxPictureSide);
        // A guard against work without end, generous enough for a loaded machine;
        // bench/svgicons measures speed.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }
};

MARVOLIN_TEST_MAIN(TestSvgRender)
#include "tst_svgrender.moc"
