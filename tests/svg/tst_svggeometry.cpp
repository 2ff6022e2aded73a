/*
 * Tests the matrix functions, the transform list parser and the warp that draws a picture through
 * a matrix. Two layouts of nine numbers occur and must not be mixed: the style matrices keep the
 * translation at indexes 2 and 5 and the perspective terms at 6 and 7, while the quad maps and
 * WarpPlan::toPicture keep them the other way round. The first tests fix the order of
 * multiplication and the angle factor, and the later ones build their expected values from those
 * same functions.
 */
#include "svg/render/picturewarp.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgtransform.h"

#include "testenvironment.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>

using namespace KorvantiSVGPevrin;

// Matrix travels through the test tables as a meta type. The macro has to stand outside every
// namespace and take the full name.
Q_DECLARE_METATYPE(KorvantiSVGPevrin::Matrix)

namespace {

// Compares entry by entry with an absolute tolerance, which absorbs the rounding of chained
// products.
bool near(const Matrix &a, const Matrix &b, double tolerance = 1e-9)
{
    for (int i = 0; i < 9; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

QString text(const Matrix &m)
{
    QStringList parts;
    // Twelve digits show an entry near 10 to ten decimals, finer than the tolerance of near(), so
    // a failure message reveals the difference.
    for (double v : m)
        parts << QString::number(v, 'g', 12);
    return parts.join(QLatin1Char(' '));
}

QPointF mapped(const Matrix &m, double x, double y)
{
    // transformPoint overwrites its arguments; x and y are copies here, so callers can pass
    // literals.
    transformPoint(x, y, m);
    return {x, y};
}

} // namespace

class TestSvgGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constructorsAndProduct()
    {
        // The six arguments come column by column, as in SVG's matrix(), but are stored row by
        // row: 1 3 5, then 2 4 6, then the fixed 0 0 1.
        QCOMPARE(matrix(1, 2, 3, 4, 5, 6), (Matrix{1, 3, 5, 2, 4, 6, 0, 0, 1}));
        // The right operand acts first.
        QCOMPARE(mapped(matrixMultiply(translationMatrix(5, 7), scaleMatrix(2, 2)), 1, 1), QPointF(7, 9));
        // Here (1, 1) moves to (6, 8) and then doubles to (12, 16); the line before doubles first
        // and moves after, which gives (7, 9).
        QCOMPARE(mapped(matrixMultiply(scaleMatrix(2, 2), translationMatrix(5, 7)), 1, 1), QPointF(12, 16));
        // Angles use the factor 0.0174533, a hair above pi/180.
        const Matrix quarter = rotationMatrix(90);
        // 90 * 0.0174533 is 1.570797, about 6.7e-7 past a right angle, so the cosine is slightly
        // negative instead of zero.
        QVERIFY(quarter[0] < -6e-7 && quarter[0] > -7e-7);
        // A full turn overshoots by about 2.7e-6, so its sine entries are not zero and the exact
        // translation test rejects it.
        QVERIFY(!isTranslationMatrix(rotationMatrix(360)));
        QVERIFY(std::abs(skewXMatrix(45)[1] - 1.0000006732) < 1e-9);
        // The same overshoot puts the angle past the pole of the tangent, where the value is large
        // but finite.
        QVERIFY(std::isfinite(skewXMatrix(90)[1]));
    }

    void pointTransform()
    {
        // The new y is computed from the old x, not the new one.
        QCOMPARE(mapped(Matrix{0, 1, 0, 1, 0, 0, 0, 0, 1}, 1, 2), QPointF(2, 1));
        // The whole-number form truncates toward zero and stays defined for
        // results that no integer holds.
        std::int64_t x = 1, y = 1;
        // 1.5 becomes 1 and -1.5 becomes -1; rounding down would give -2. The 64-bit arguments
        // select the whole-number overload.
        transformPoint(x, y, scaleMatrix(1.5, -1.5));
        QCOMPARE(x, std::int64_t(1));
        QCOMPARE(y, std::int64_t(-1));
        x = 1, y = 1;
        transformPoint(x, y, scaleMatrix(std::nan(""), 1e300));
        // A plain C++ cast of NaN or 1e300 to an integer is undefined. NaN has to give 0, and for
        // the huge value just the sign is pinned.
        QCOMPARE(x, std::int64_t(0));
        QVERIFY(y > 0);
    }

    void adjugateInvertsUpToScale()
    {
        QCOMPARE(matrixAdjugate(identityMatrix()), identityMatrix());
        QCOMPARE(matrixAdjugate(translationMatrix(3, -4)), translationMatrix(-3, 4));
        // The adjugate is the inverse times the determinant, here 2 * 4 = 8, so no division is
        // needed and the 8 stays in the last entry.
        QCOMPARE(matrixAdjugate(scaleMatrix(2, 4)), (Matrix{4, 0, 0, 0, 2, 0, 0, 0, 8}));
        // (8, 8) becomes (32, 16) with W = 8. The result (4, 2) shows that transformPoint divides
        // by W.
        QCOMPARE(mapped(matrixAdjugate(scaleMatrix(2, 4)), 8, 8), QPointF(4, 2));
        const Matrix m = matrix(1, 2, -3, 4, 5, 6);
        const Matrix product = matrixMultiply(m, matrixAdjugate(m));
        // A matrix times its adjugate is the determinant times the identity, so any diagonal entry
        // gives it: 1 * 4 - (-3) * 2 = 10 here.
        const double det = product[0];
        QVERIFY2(near(product, Matrix{det, 0, 0, 0, det, 0, 0, 0, det}), qPrintable(text(product)));
        QCOMPARE(matrixDeterminant2x2(1, 2, 3, 4), -2.0);
    }

    void translationTest_data()
    {
        QTest::addColumn<Matrix>("m");
        QTest::addColumn<bool>("translation");
        QTest::newRow("identity") << identityMatrix() << true;
        QTest::newRow("translate") << translationMatrix(3, 4) << true;
        // The translation entries take no part in the decision, so even NaN there counts as a
        // translation.
        QTest::newRow("NaN translation") << translationMatrix(std::nan(""), std::nan("")) << true;
        QTest::newRow("mirror") << scaleMatrix(1, -1) << false;
        // The linear part is the identity, but the entry at index 6 makes W vary with x, which no
        // translation does.
        QTest::newRow("projective") << Matrix{1, 0, 0, 0, 1, 0, 0.5, 0, 1} << false;
    }

    void translationTest()
    {
        QFETCH(Matrix, m);
        QFETCH(bool, translation);
        QCOMPARE(isTranslationMatrix(m), translation);
    }

    void transformLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Matrix>("expected");
        const Matrix t1020 = translationMatrix(10, 20);
        // Bad input in this table does not raise an error: an item that can't be used adds
        // nothing, and the result is whatever the others give.
        QTest::newRow("empty") << "" << identityMatrix();
        QTest::newRow("none") << "none" << identityMatrix();
        QTest::newRow("blanks") << "translate(10 20)" << t1020;
        QTest::newRow("comma") << "translate(10,20)" << t1020;
        QTest::newRow("comma blank") << "translate(10 ,  20)" << t1020;
        QTest::newRow("line break") << "translate(10\n\t20)" << t1020;
        // A missing second number means 0 for translate, while in scale the one factor serves both
        // axes.
        QTest::newRow("one number") << "translate(10)" << translationMatrix(10, 0);
        QTest::newRow("units") << "translate(10px 5px)" << translationMatrix(10, 5);
        QTest::newRow("blanks inside") << "translate( 10 )" << translationMatrix(10, 0);
        QTest::newRow("scale one") << "scale(2)" << scaleMatrix(2, 2);
        QTest::newRow("scale three") << "scale(2 3 4)" << scaleMatrix(2, 3);
        // The centre is moved to the origin, the turn made there, and the centre moved back.
        // Written out, the last factor acts first.
        QTest::newRow("rotate about") << "rotate(90 10 10)"
                                      << matrixMultiply(matrixMultiply(translationMatrix(10, 10), rotationMatrix(90)),
                                                        translationMatrix(-10, -10));
        // Two numbers fit neither form of rotate, which takes one or three, so the item is
        // dropped; scale, in contrast, ignores a surplus third number.
        QTest::newRow("rotate two numbers") << "rotate(90 10)" << identityMatrix();
        QTest::newRow("letter case") << "ROTATE(45)" << rotationMatrix(45);
        QTest::newRow("skewX") << "skewX(30)" << skewXMatrix(30);
        QTest::newRow("matrix") << "matrix(1 0 0 1 10 20)" << t1020;
        QTest::newRow("matrix five") << "matrix(1 0 0 1 10)" << identityMatrix();
        // The rightmost item acts first: x = 1 doubles to 2 and then moves to 12.
        QTest::newRow("last item first") << "translate(10) scale(2)"
                                         << matrixMultiply(translationMatrix(10, 0), scaleMatrix(2, 2));
        QTest::newRow("no separator") << "translate(10)scale(2)"
                                      << matrixMultiply(translationMatrix(10, 0), scaleMatrix(2, 2));
        QTest::newRow("commas between items") << "translate(10), scale(2) ,rotate(90)"
                                              << matrixMultiply(matrixMultiply(translationMatrix(10, 0), scaleMatrix(2, 2)),
                                                                rotationMatrix(90));
        QTest::newRow("unknown item") << "foo(1) translate(5)" << translationMatrix(5, 0);
        // Items before the broken one keep their effect.
        QTest::newRow("unclosed") << "translate(10) rotate(5" << translationMatrix(10, 0);
        QTest::newRow("nested") << "translate(rotate(5))" << identityMatrix();
        QTest::newRow("empty arguments") << "translate() scale()" << identityMatrix();
    }

    void transformLists()
    {
        QFETCH(QString, text);
        QFETCH(Matrix, expected);
        const Matrix m = buildTransformationMatrix(text);
        // The fetched variable text hides the helper of the same name; the leading :: reaches the
        // function.
        QVERIFY2(near(m, expected), qPrintable(::text(m) + QLatin1String(" != ") + ::text(expected)));
    }

    void quadMaps()
    {
        const Quad unit{QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)};
        // With one argument the map starts from the unit square, so the unit square itself gives
        // the identity and a 3 by 2 rectangle a plain scale.
        QCOMPARE(mapQuadToQuad(unit), identityMatrix());
        QCOMPARE(mapQuadToQuad({QPointF(0, 0), QPointF(3, 0), QPointF(3, 2), QPointF(0, 2)}),
                 (Matrix{3, 0, 0, 0, 2, 0, 0, 0, 1}));
        // A true quadrilateral carries each corner of the one onto the other.
        const Quad from{QPointF(2, 1), QPointF(10, 0), QPointF(12, 9), QPointF(-1, 7)};
        const Quad to{QPointF(0, 0), QPointF(4, 0), QPointF(4, 4), QPointF(0, 4)};
        const Matrix r = mapQuadToQuad(from, to);
        for (int k = 0; k < 4; ++k) {
            // Points multiply from the left in this layout, so W comes from indexes 2, 5 and 8.
            // With perspective it differs from corner to corner, and both coordinates must be
            // divided by it.
            const double w = from[k].x() * r[2] + from[k].y() * r[5] + r[8];
            const QPointF p((from[k].x() * r[0] + from[k].y() * r[3] + r[6]) / w,
                            (from[k].x() * r[1] + from[k].y() * r[4] + r[7]) / w);
            QVERIFY2(std::abs(p.x() - to[k].x()) < 1e-9 && std::abs(p.y() - to[k].y()) < 1e-9, qPrintable(QString::number(k)));
        }
        // Corners 1 to 3 on one line (no parallelogram): nine zeros, in both forms.
        const Quad line{QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(4, 0)};
        // Callers can recognise a map that does not exist by its zeros; dividing by its W would
        // divide by zero.
        QCOMPARE(mapQuadToQuad(line), (Matrix{0, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(mapQuadToQuad(line, to), (Matrix{0, 0, 0, 0, 0, 0, 0, 0, 0}));

        QPointF topLeft, bottomRight;
        getBoundingRectangle({}, topLeft, bottomRight);
        // With no points the starting value of the search for the minimum is left, so the result
        // is no usable rectangle.
        QCOMPARE(topLeft, QPointF(10000000, 10000000));
        getBoundingRectangle({QPointF(2.7, -1.5), QPointF(3, 4)}, topLeft, bottomRight);
        // Coordinates are cut toward zero: 2.7 gives 2, but -1.5 gives -1 and not -2, so a
        // negative corner can lie outside the rectangle.
        QCOMPARE(topLeft, QPointF(2, -1));
        QCOMPARE(bottomRight, QPointF(3, 4));
    }

    void warpSamplesBilinearly()
    {
        QImage source(2, 2, QImage::Format_ARGB32);
        for (int y = 0; y < 2; ++y) {
            // Both rows are alike, so the result depends on x alone.
            source.setPixel(0, y, qRgba(255, 0, 0, 255));
            source.setPixel(1, y, qRgba(0, 0, 0, 0));
        }
        QImage target(8, 4, QImage::Format_ARGB32);
        target.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&target);
            // Source mode replaces the target pixels, so the checks see the sampled values and not
            // a blend with what was there.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            DrawTransformedPicture(painter, source, scaleMatrix(2, 2));
        }
        // Half way between opaque red and transparent black: both mixed as
        // they are, not weighted by alpha.
        const QColor middle = target.pixelColor(1, 0);
        // Target pixel 1 falls at 1 / 2 = 0.5 in the source. Weighted by alpha, the red would have
        // stayed at 255.
        QCOMPARE(middle.red(), 127);
        QCOMPARE(middle.alpha(), 128);
        QCOMPARE(target.pixelColor(0, 0), QColor(255, 0, 0));
        // Nothing outside the mapped picture is written.
        QCOMPARE(target.pixelColor(5, 0).alpha(), 0);
        QCOMPARE(target.pixelColor(0, 3).alpha(), 0);

        // A picture one pixel high has no area to map: nothing is drawn.
        target.fill(Qt::transparent);
        QPainter painter(&target);
        DrawTransformedPicture(painter, source.copy(0, 0, 2, 1), scaleMatrix(2, 2));
        painter.end();
        QCOMPARE(target.pixelColor(0, 0).alpha(), 0);
    }

    void plannedWarpMakesOnlyWhatShows_data()
    {
        QTest::addColumn<Matrix>("m");
        // Says whether W of the inverse map, from device to picture, takes both signs over the
        // destination.
        QTest::addColumn<bool>("wSignChanges");
        const Matrix rotated = matrixMultiply(translationMatrix(30, -10), rotationMatrix(35));
        QTest::newRow("rotated, partly off the device") << rotated << false;
        QTest::newRow("skewed and magnified")
            << matrixMultiply(translationMatrix(-50, -20), matrixMultiply(skewXMatrix(40), scaleMatrix(3, 3))) << false;
        QTest::newRow("minified") << matrixMultiply(translationMatrix(5, 5), scaleMatrix(0.5, 0.7)) << false;
        // Foreshortened so far that W changes its sign across the destination.
        QTest::newRow("perspective") << Matrix{1, 0.3, 2, 0.2, 1, 3, 0.026, -0.024, 1} << true;
        // Moved 500 to the right of a device 48 wide, so the plan may come out empty.
        QTest::newRow("nowhere on the device") << matrixMultiply(translationMatrix(500, 0), rotated) << false;
    }

    void plannedWarpMakesOnlyWhatShows()
    {
        // A planned warp with only the part of the picture it reads draws the
        // very pixels of the warp with the whole picture.
        QFETCH(Matrix, m);
        QFETCH(bool, wSignChanges);
        QImage source(40, 30, QImage::Format_ARGB32);
        // The colours vary in both directions and some pixels are translucent, so a part cut or
        // placed one pixel off would show. The largest values, 39 * 6 = 234 and 29 * 8 = 232, stay
        // within a byte.
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) % 256, (x + 3 * y) % 7 ? 255 : 90));
        }
        QImage whole(48, 40, QImage::Format_ARGB32);
        whole.fill(Qt::transparent);
        // A copy of the cleared image; QImage separates the two as soon as one is painted on.
        QImage parted = whole;
        WarpPlan plan;
        {
            QPainter painter(&whole);
            DrawTransformedPicture(painter, source, m);
        }
        {
            QPainter painter(&parted);
            // The plan needs just the picture's size and the painter's device. It names the
            // rectangle to supply, and the drawing step must get that very part along with the
            // same plan.
            plan = planTransformedPicture(painter, source.size(), m);
            drawTransformedPart(painter, plan, source.copy(plan.source));
        }
        QCOMPARE(parted, whole);
        QVERIFY(QRect(QPoint(0, 0), source.size()).contains(plan.source) || plan.isEmpty());
        if (!plan.isEmpty()) {
            // These starting values keep the test below a matter of signs: W values of one sign
            // leave low and high both positive or both negative.
            double low = 1, high = -1;
            for (const QPoint corner : {plan.destination.topLeft(), plan.destination.topRight(),
                                        plan.destination.bottomLeft(), plan.destination.bottomRight()}) {
                // W is linear in x and y, so its extremes over a rectangle lie at the corners and
                // four values suffice.
                const double w = corner.x() * plan.toPicture[2] + corner.y() * plan.toPicture[5] + plan.toPicture[8];
                low = std::min(low, w);
                high = std::max(high, w);
            }
            QCOMPARE(low < 0 && high > 0, wSignChanges);
        }

        // Of a picture as large as a slanted run of a huge font, the part that
        // lands on a small device is small (text maps without perspective).
        if (m[6] != 0 || m[7] != 0)
            return;
        QImage target(48, 40, QImage::Format_ARGB32);
        QPainter painter(&target);
        // No picture is made, as planning takes just a size. The whole would have 78,643,200
        // pixels, while the limit below allows 16 * 48 * 40 = 30,720.
        const WarpPlan huge = planTransformedPicture(painter, QSize(16384, 4800), m);
        QVERIFY2(qint64(huge.source.width()) * huge.source.height() <= 16 * 48 * 40,
                 qPrintable(QStringLiteral("%1 x %2").arg(huge.source.width()).arg(huge.source.height())));
    }

    void warpStaysOnTheDevice()
    {
        // A picture mapped far beyond the target costs nothing and draws nothing.
        QImage source(4, 4, QImage::Format_ARGB32);
        source.fill(Qt::red);
        QImage target(16, 16, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        QElapsedTimer timer;
        timer.start();
        // The 16 target pixels in a row map to less than 16 / 1e6 of a source pixel, so they all
        // read the first one.
        DrawTransformedPicture(painter, source, scaleMatrix(1e6, 1e6));
        DrawTransformedPicture(painter, source, matrixMultiply(translationMatrix(1e9, 1e9), rotationMatrix(10)));
        painter.end();
        // A loop over the mapped area instead of the device would visit more than 10^12 pixels and
        // miss this generous limit by far.
        QVERIFY(timer.elapsed() < 2000);
        // The first fills the whole target with the picture's first pixel.
        QCOMPARE(target.pixelColor(15, 15), QColor(Qt::red));
    }
};

MARVOLIN_TEST_MAIN(TestSvgGeometry)
#include "tst_svggeometry.moc"
