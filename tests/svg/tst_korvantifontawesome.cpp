/*
 * Tests the icon lookup, its errors and tinting, and runs the whole icon collection through the
 * SVG renderer. Most tests go through KorvantiFontAwesome::Render with a style, a name and a size;
 * the sweep over the collection hands the icon documents straight to KorvantiSVG::Render instead,
 * so names and tints play no part in it. There the measure is the overlap with what Qt's own SVG
 * renderer paints.
 */
#include "svg/korvantifontawesome.h"
#include "svg/korvantisvg.h"

#include "platform/runtimeexception.h"

#include "testenvironment.h"

#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include <cmath>

namespace {

using Types = KorvantiFontAwesome::IconTypes;

// The whole collection as style -> icon name -> SVG document.
QJsonObject collection()
{
    QJsonObject styles;
    for (const auto &[style, key] : {std::pair{Types::Brands, "brands"}, {Types::Solid, "solid"}, {Types::Regular, "regular"}}) {
        // A JSON object keeps one value per key, so a name listed twice would collapse into one
        // entry and lower the count that the size test sees.
        QJsonObject icons;
        for (const QString &name : KorvantiFontAwesome::Names(style))
            icons.insert(name, KorvantiFontAwesome::Document(style, name));
        styles.insert(QLatin1String(key), icons);
    }
    return styles;
}

QImage reference(const QString &svg, int width, int height)
{
    // With no target rectangle, QSvgRenderer fills the painter's whole viewport and scales each
    // axis on its own. That matches the stretching of KorvantiSVG::Render, so wide icons can be
    // compared too.
    QSvgRenderer renderer(svg.toUtf8());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; left unfilled, they would count as covered at random.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Intersection over union of the pixels at least half covered.
double coverageMatch(const QImage &a, const QImage &b)
{
    // Each bool adds 0 or 1. With 90 pixels covered in both and 5 more in each picture alone, the
    // result is 90 / 100 = 0.9. The loops follow the size of a, so b must have the same size.
    int intersection = 0;
    int unionCount = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qAlpha(a.pixel(x, y)) >= 128;
            const bool inB = qAlpha(b.pixel(x, y)) >= 128;
            intersection += inA && inB;
            unionCount += inA || inB;
        }
    }
    // Two empty pictures count as equal, which also avoids dividing by zero.
    return unionCount == 0 ? 1.0 : double(intersection) / unionCount;
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot ending in _data is no
// test: it fills the table for the slot of the same stem, which then runs once per row.
class TestKorvantiFontAwesome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void collectionHoldsTheThreeStyles()
    {
        const QJsonObject icons = collection();
        QCOMPARE(icons.value(QStringLiteral("brands")).toObject().size(), 490);
        QCOMPARE(icons.value(QStringLiteral("solid")).toObject().size(), 1392);
        QCOMPARE(icons.value(QStringLiteral("regular")).toObject().size(), 163);
        // The list has as many entries as the object has keys, so no regular name occurs twice.
        QCOMPARE(KorvantiFontAwesome::Names(Types::Regular).size(), 163);
    }

    void renderErrors_data()
    {
        // An int rather than the enumeration, so that a row can hold a value outside it.
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << 1 << "" << 16.0 << 16.0 << "Empty icon name supplied.";
        // The prefix comes off after the check for an empty name, so the lookup fails on what is
        // left, an empty string.
        QTest::newRow("only the prefix") << 1 << "fa-" << 16.0 << 16.0 << "Icon name '' does not exist.";
        QTest::newRow("zero width") << 1 << "print" << 0.0 << 16.0 << "Invalid icon dimensions supplied: 0x16";
        QTest::newRow("negative height") << 1 << "print" << 16.0 << -2.5 << "Invalid icon dimensions supplied: 16x-2.5";
        // NaN compares false with everything, so a plain test for width <= 0 would let it pass.
        QTest::newRow("not a number") << 1 << "print" << std::nan("") << 16.0 << "Invalid icon dimensions supplied: nanx16";
        QTest::newRow("wrong style") << 0 << "print" << 16.0 << 16.0 << "Icon name 'print' does not exist.";
        QTest::newRow("unknown icon") << 2 << "no-such-icon" << 16.0 << 16.0 << "Icon name 'no-such-icon' does not exist.";
        QTest::newRow("style out of range") << 7 << "print" << 16.0 << 16.0 << "Icon style '' does not exist.";
    }

    void renderErrors()
    {
        QFETCH(int, style);
        QFETCH(QString, name);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, message);
        try {
            KorvantiFontAwesome::Render(Types(style), name, ColorGroup(QColor(0xF8F9FA)), width, height);
            // Reached when Render returns without throwing.
            QFAIL("no error");
        } catch (const RuntimeException &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void tintingKeepsTheShape()
    {
        const ColorGroup nearWhite(QColor(0xF8, 0xF9, 0xFA));
        const QImage plain = KorvantiFontAwesome::Render(Types::Solid, QStringLiteral("print"), std::nullopt, 16, 16);
        // The capital prefix must come off as the small one does.
        const QImage tinted = KorvantiFontAwesome::Render(Types::Solid, QStringLiteral("FA-print"), nearWhite, 16, 16);
        QCOMPARE(plain.size(), QSize(16, 16));
        QCOMPARE(tinted.size(), QSize(16, 16));
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor a = plain.pixelColor(x, y);
                const QColor b = tinted.pixelColor(x, y);
                QCOMPARE(b.alpha(), a.alpha());
                if (a.alpha() == 255) {
                    ++opaque;
                    QCOMPARE(a, QColor(Qt::black));
                }
                // Edges too hold exactly the colour, only less of it.
                if (b.alpha() > 0)
                    QCOMPARE(b.rgb(), QColor(0xF8, 0xF9, 0xFA).rgb());
            }
        }
        // Two blank pictures would pass every comparison in the loop; this demands real ink in the
        // 256 pixels.
        QVERIFY(opaque > 40);
        // Fractions of a pixel truncate to nothing: no picture, no error.
        QVERIFY(KorvantiFontAwesome::Render(Types::Solid, QStringLiteral("print"), nearWhite, 0.5, 16).isNull());
        // A wide icon is squeezed into the square.
        const QImage robot = KorvantiFontAwesome::Render(Types::Solid, QStringLiteral("robot"), nearWhite, 16, 16);
        QCOMPARE(robot.size(), QSize(16, 16));
        // Ink in the first and the last column shows that the drawing spans the full width.
        QVERIFY(robot.pixelColor(0, 10).alpha() > 0 && robot.pixelColor(15, 10).alpha() > 0);
    }

    // Every icon renders at the sizes the program uses, and its shape matches
    // an independent renderer's.
    void everyIconMatchesTheReference()
    {
        const QJsonObject icons = collection();
        // Weak matches are gathered, so that one run names them all with their scores; a null
        // picture stops the test at once.
        QStringList poor;
        for (const QString &style : icons.keys()) {
            const QJsonObject styleIcons = icons.value(style).toObject();
            for (auto it = styleIcons.constBegin(); it != styleIcons.constEnd(); ++it) {
                const QString svg = it.value().toString();
                // Here only a picture is demanded. With so few pixels, 3 stray ones among 50 would
                // already push the overlap down to 0.94.
                const QImage small = KorvantiSVG::Render(svg, 16, 16);
                QVERIFY2(!small.isNull(), qPrintable(style + QLatin1Char('/') + it.key()));
                const QImage ours = KorvantiSVG::Render(svg, 64, 64);
                QVERIFY2(!ours.isNull(), qPrintable(style + QLatin1Char('/') + it.key()));
                const double match = coverageMatch(ours, reference(svg, 64, 64));
                if (match < 0.95)
                    poor.append(QStringLiteral("%1/%2 %3").arg(style, it.key()).arg(match));
            }
        }
        QVERIFY2(poor.isEmpty(), qPrintable(poor.join(QLatin1String(", "))));
    }
};

MARVOLIN_TEST_MAIN(TestKorvantiFontAwesome)
#include "tst_korvantifontawesome.moc"
