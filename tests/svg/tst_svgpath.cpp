/*
 * Tests the way from path data text to a QPainterPath: splitting into tokens, the commands, arcs,
 * and the small helpers for angles and points. build() makes the path and describe() turns it back
 * into text, so the command tables can compare plain strings. Arcs are tested by their geometry
 * and also point by point against arcPointsByDefinition, which evaluates each point directly.
 * Angles use the coarse factor 0.0174533 instead of pi / 180, so expected end points are slightly
 * off the round values.
 */
#include "svg/render/pathpainter.h"
#include "svg/render/rendercontext.h"
#include "svg/render/shapepainters.h"
#include "svg/style/svgexception.h"

#include "testenvironment.h"

#include <QtTest>

#include <cmath>

using namespace KorvantiSVGPevrin;

Q_DECLARE_METATYPE(KorvantiSVGPevrin::Matrix)

namespace {

QString number(double v)
{
    // Rounding noise near zero prints as 0, and so does a negative zero, which would otherwise
    // appear as -0.
    return QString::number(std::abs(v) < 1e-9 ? 0.0 : v, 'g', 6);
}

// The path's elements as text: "M x y", "L x y", "C x1 y1 x2 y2 x y".
QString describe(const QPainterPath &path)
{
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            parts << QStringLiteral("M %1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            parts << QStringLiteral("L %1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three elements in a row: the first control point, then the
            // second and the end point as data elements.
            const auto c2 = path.elementAt(i + 1);
            const auto to = path.elementAt(i + 2);
            parts << QStringLiteral("C %1 %2 %3 %4 %5 %6")
                         .arg(number(e.x), number(e.y), number(c2.x), number(c2.y), number(to.x), number(to.y));
            // Together with the loop's own step this passes all three elements.
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return parts.join(QLatin1String(", "));
}

// The points of one arc segment from (x1, y1) as its definition gives them:
// the centre from the endpoints, the angles in whole degrees, then each
// point's own cosine and sine at the running angle, mapped through M and the
// turn about the centre.
QList<QPointF> arcPointsByDefinition(double x1, double y1, double rx, double ry, double angle, int largeArc, int sweep,
                                     double x2, double y2, const Matrix &m)
{
    // This must be the factor of the tested code. The exact pi / 180 would move points by far more
    // than the 1e-9 the comparison allows.
    const double k = 0.0174533;
    const double phi = angle * k;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    // Half the vector between the endpoints, turned back by phi into the ellipse's own axes, where
    // the equations need no cross terms.
    const double x1p = c * (x1 - x2) / 2 + s * (y1 - y2) / 2;
    const double y1p = -s * (x1 - x2) / 2 + c * (y1 - y2) / 2;
    // Above 1 the radii are too small to reach both endpoints. A chord of 20 with radii of 5 gives
    // 100 / 25 = 4, so both radii double to 10.
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    double q = (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p);
    // Once the radii have grown to fit, q is zero in theory and rounding can make it slightly
    // negative, hence the max. The sign selects one of the two possible centres.
    q = std::sqrt(std::max(q, 0.0)) * (largeArc == sweep ? -1 : 1);
    const double cxp = q * (rx * y1p / ry);
    const double cyp = q * (-(ry * x1p / rx));
    // The centre is turned forward by phi again and moved to the middle of the chord.
    const double cx = c * cxp - s * cyp + (x1 + x2) / 2;
    const double cy = s * cxp + c * cyp + (y1 + y2) / 2;
    // Both angles are cut to whole degrees, which is part of the expected result: arcs can start
    // and end a little off their endpoints.
    const int theta1 = int(angleBetweenVectors(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry));
    int delta = int(angleBetweenVectors((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry)) % 360;
    // The sweep flag fixes the direction. A difference of 270 with sweep 0 becomes -90, the same
    // end reached the other way round.
    if (sweep == 0 && delta > 0)
        delta -= 360;
    else if (sweep == 1 && delta < 0)
        delta += 360;
    const int d = delta > 0 ? 1 : -1;
    // Always a 360th of the arc, so a half circle advances by half a degree.
    const double step = double(delta) / 360;
    QList<QPointF> points;
    // Starts one step on, as the arc's start is already the current point. Multiplying both sides
    // by d lets one comparison serve rising and falling angles, and a difference of 0 gives no
    // points.
    for (double a = theta1 + step; delta != 0 && double(theta1 + delta) * d >= a * d; a += step) {
        // Turned by phi about the centre, then through M.
        const double ex = std::cos(a * k) * rx;
        const double ey = std::sin(a * k) * ry;
        // The angle goes to degrees and back, and 57.2958 * 0.0174533 is about 1.0000008, so this
        // is not quite phi. Using phi itself would shift the points of a turned ellipse beyond the
        // tolerance.
        const double turn = 57.2958 * phi * k;
        double px = cx + std::cos(turn) * ex - std::sin(turn) * ey;
        double py = cy + std::sin(turn) * ex + std::cos(turn) * ey;
        transformPoint(px, py, m);
        points << QPointF(px, py);
    }
    return points;
}

QPainterPath build(const QString &data, bool *closed = nullptr, double startX = 0, double startY = 0,
                   const Matrix &m = identityMatrix())
{
    // A fresh context and path for each call, so nothing carries over between rows. Exceptions
    // from buildPath pass through to the tests for malformed data.
    RenderContext context;
    QPainterPath path;
    bool isClosed = false;
    buildPath(data, m, startX, startY, path, isClosed, context);
    if (closed)
        *closed = isClosed;
    return path;
}

} // namespace

class TestSvgPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("minus separates") << "M10-20L30,40" << "M|10|-20|L|30|40";
        QTest::newRow("second point separates") << "1.5.5" << "1.5|.5";
        // A number can hold one point, so the second one begins the next number.
        QTest::newRow("exponent sign") << "2e-3 2E-3" << "2e-3|2E-3";
        // A minus right after e belongs to the exponent, while elsewhere it starts a new number.
        QTest::newRow("line breaks and tabs") << "M1\t2\r\n3,,4" << "M|1|2|3|4";
        QTest::newRow("other characters") << "M1+2" << "M|1|+|2";
    }

    void tokens()
    {
        QFETCH(QString, data);
        QFETCH(QString, tokens);
        QStringList texts;
        for (const PathToken &token : tokenizePathData(data))
            texts << token.text.toString();
        QCOMPARE(texts.join(QLatin1Char('|')), tokens);
    }

    void commands_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute lines") << "M10-20L30,40" << "M 10 -20, L 30 40";
        QTest::newRow("implicit lines after move") << "M 1 2 3 4" << "M 1 2, L 3 4";
        // The first pair counts from (0, 0), the second from the point just reached: 10 + 20 = 30.
        QTest::newRow("relative move then line") << "m 10 10 20 20" << "M 10 10, L 30 30";
        QTest::newRow("horizontal and vertical") << "M 1 1 H 5 v 2 h -1 V 0" << "M 1 1, L 5 1, L 5 3, L 4 3, L 4 0";
        QTest::newRow("relative cubic") << "M 10 10 c 1 2 3 4 5 6" << "M 10 10, C 11 12 13 14 15 16";
        // The new first control point mirrors the last one, (10, 0), about the current point (10,
        // 10): 2 * 10 - 10 = 10 and 2 * 10 - 0 = 20.
        QTest::newRow("smooth cubic reflects") << "C 0 0 10 0 10 10 S 20 20 20 10"
                                               << "M 0 0, C 0 0 10 0 10 10, C 10 20 20 20 20 10";
        // After a line there is no control point to mirror, so the current point takes its place.
        QTest::newRow("smooth cubic after a line") << "L 10 10 S 20 20 20 10"
                                                   << "M 0 0, L 10 10, C 10 10 20 20 20 10";
        // The second group mirrors (1, 1) about (2, 2), which gives (3, 3); the control point has
        // to be kept between the groups of one command.
        QTest::newRow("repeated smooth cubic reflects the previous")
            << "L 0 0 S 1 1 2 2 3 3 4 4" << "M 0 0, C 0 0 1 1 2 2, C 3 3 3 3 4 4";
        QTest::newRow("line without a move starts at the start") << "L 10 10" << "M 0 0, L 10 10";
        // z adds no element to the path. It only moves the current point back to (5, 5), from
        // where the relative line starts.
        QTest::newRow("z returns the current point") << "M 5 5 L 10 0 z l 1 1" << "M 5 5, L 10 0, L 6 6";
        // The M is consumed as the missing y and counts as 0, so it does not start a move.
        QTest::newRow("command letter as a number") << "M 0 0 L 10 M" << "M 0 0, L 10 0";
        QTest::newRow("zero radius arc is a line") << "M 0 0 A 0 5 0 0 1 20 0" << "M 0 0, L 20 0";
        // An arc without length adds nothing, not even a line to the same point.
        QTest::newRow("arc ending where it starts") << "M 3 4 A 5 5 0 0 1 3 4 L 1 1" << "M 3 4, L 1 1";
    }

    void commands()
    {
        QFETCH(QString, data);
        QFETCH(QString, path);
        QCOMPARE(describe(build(data)), path);
    }

    void quadraticReflections()
    {
        // Both forms reflect each control point about the current point.
        for (const QString &data : {QStringLiteral("M 0 0 Q 5 10 10 0 T 20 0 T 30 0"),
                                    QStringLiteral("M 0 0 Q 5 10 10 0 T 20 0 30 0")}) {
            // The second string gives two points to one T, which must act like two commands.
            const QPainterPath path = build(data);
            // Qt keeps quadratic curves as cubics: the first control point of
            // each lies two thirds of the way to the quadratic control point.
            QCOMPARE(path.elementCount(), 1 + 3 * 3);
            // After the move each curve takes three elements, so the first control points lie at
            // 1, 4 and 7. (5, 10) mirrored about (10, 0) is (15, -10), and that about (20, 0) is
            // (25, 10).
            QCOMPARE(QPointF(path.elementAt(4)), QPointF(10, 0) + (QPointF(15, -10) - QPointF(10, 0)) * 2.0 / 3.0);
            QCOMPARE(QPointF(path.elementAt(7)), QPointF(20, 0) + (QPointF(25, 10) - QPointF(20, 0)) * 2.0 / 3.0);
        }
    }

    void startingPositionAndMatrix()
    {
        // The start position is the current point at the beginning, so a relative move adds to it:
        // 5 + 1 and 7 + 1.
        QCOMPARE(describe(build(QStringLiteral("m 1 1"), nullptr, 5, 7)), QStringLiteral("M 6 8"));
        // z goes back to (0, 0) when no move came before, not to the start.
        QCOMPARE(describe(build(QStringLiteral("L 10 10 z l 1 1"), nullptr, 5, 7)),
                 QStringLiteral("M 5 7, L 10 10, L 1 1"));
        // Every point, control points included, goes through the matrix.
        QCOMPARE(describe(build(QStringLiteral("M 1 1 C 1 2 3 4 5 6"), nullptr, 0, 0, scaleMatrix(2, 3))),
                 QStringLiteral("M 2 3, C 2 6 6 12 10 18"));
    }

    void closedFlag_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("closed");
        QTest::newRow("ends with z") << "M 0 0 L 10 0 L 10 10 Z" << true;
        // The flag tells whether the data ends closed, not whether some part of it was closed.
        QTest::newRow("z in the middle") << "M 0 0 L 10 0 Z M 20 20 L 30 30" << false;
        QTest::newRow("empty") << "" << false;
    }

    void closedFlag()
    {
        QFETCH(QString, data);
        QFETCH(bool, closed);
        // Starts with the wrong answer, so the test passes only if build() overwrites it.
        bool isClosed = !closed;
        build(data, &isClosed);
        QCOMPARE(isClosed, closed);
    }

    void malformedData()
    {
        try {
            // A fourth number would make an implicit line. A single one can't, so it is reported
            // as standing where a command should be.
            build(QStringLiteral("M 1 2 3"));
            QFAIL("no error");
        } catch (const SVGException &e) {
            QCOMPARE(e.errorNumber(), 2);
            QCOMPARE(e.message(), QStringLiteral("Expected path command: 3"));
        }
        QVERIFY_THROWS_EXCEPTION(SVGException, build(QStringLiteral("5 M 1 2")));
        // Here the data ends before the y. In the command table a letter stands in that place and
        // is read as 0.
        QVERIFY_THROWS_EXCEPTION(RuntimeException, build(QStringLiteral("M 0 0 L 10")));
    }

    void arcs()
    {
        // A half circle of radius 10 from (0, 0) to (20, 0) through (10, -10).
        QPainterPath path = build(QStringLiteral("M 0 0 A 10 10 0 0 1 20 0"));
        // A half circle made of a few cubics would have fewer elements than this; the arc must be
        // split finely.
        QVERIFY(path.elementCount() > 8);
        bool top = false;
        for (int i = 1; i < path.elementCount(); ++i) {
            const QPointF p = path.elementAt(i);
            // The centre is (10, 0), so each point must lie 10 away from it. Element 0 is the move
            // and is skipped.
            QVERIFY2(std::abs(std::hypot(p.x() - 10, p.y()) - 10) < 1e-3, qPrintable(describe(path)));
            QVERIFY(p.y() <= 1e-3);
            // y grows downward, so the top of the circle is at -10. Some point must come near it,
            // or a path hugging the chord's ends could pass.
            top = top || (std::abs(p.x() - 10) < 1.5 && p.y() < -9.9);
        }
        QVERIFY(top);
        QVERIFY(std::abs(QPointF(path.elementAt(path.elementCount() - 1)).x() - 20) < 1e-3);
        // The other sweep passes below; too small radii grow to fit.
        path = build(QStringLiteral("M 0 0 A 5 5 0 0 0 20 0"));
        for (int i = 1; i < path.elementCount(); ++i) {
            const QPointF p = path.elementAt(i);
            QVERIFY(p.y() >= -1e-3);
            QVERIFY(std::abs(std::hypot(p.x() - 10, p.y()) - 10) < 1e-3);
        }
        // Directions less than a degree apart: nothing drawn, the point moves.
        QCOMPARE(describe(build(QStringLiteral("M 0 0 A 1000 1000 0 0 1 1 0 L 5 5"))), QStringLiteral("M 0 0, L 5 5"));
    }

    // An arc is 360 straight segments of equal angle whatever its size: the
    // half circle below starts one half degree past 180 degrees and ends on
    // 360 degrees, near (20, 0) but not on it.
    void arcsAreAFixedNumberOfLines()
    {
        // The matrix changes the size of the result but not the number of lines; dividing by the
        // factor brings the points back to the original units.
        for (const double factor : {0.01, 1.0, 100.0}) {
            const QPainterPath path = build(QStringLiteral("M 0 0 A 10 10 0 0 1 20 0"), nullptr, 0, 0,
                                            scaleMatrix(factor, factor));
            QCOMPARE(path.elementCount(), 361);
            const QPointF first = QPointF(path.elementAt(1)) / factor;
            const QPointF last = QPointF(path.elementAt(360)) / factor;
            // The first point is at 180.5 degrees: 10 - 10 * cos(0.5) is 0.0004, and the sine
            // gives -0.0873.
            QVERIFY2(std::abs(first.x() - 0.0004) < 1e-4 && std::abs(first.y() + 0.0873) < 1e-4, qPrintable(describe(path)));
            // 360 * 0.0174533 is about 2.7e-6 past a full turn, which leaves y some 2.7e-5 off the
            // axis.
            QVERIFY(std::abs(last.x() - 20) < 1e-4 && std::abs(last.y()) < 1e-4 && last != QPointF(20, 0));
        }
    }

    // Every point of an arc is where its own cosine and sine put it, within
    // 1e-9, however the points are computed.
    void arcPointsAreTheDefinedOnes_data()
    {
        QTest::addColumn<QList<double>>("arc"); // x1 y1 rx ry angle large sweep x2 y2
        QTest::addColumn<Matrix>("m");
        const Matrix turned = matrixMultiply(translationMatrix(40, -7), rotationMatrix(33));
        QTest::newRow("half circle") << QList<double>{0, 0, 10, 10, 0, 0, 1, 20, 0} << identityMatrix();
        QTest::newRow("other sweep") << QList<double>{0, 0, 10, 10, 0, 0, 0, 20, 0} << identityMatrix();
        QTest::newRow("turned ellipse, large arc") << QList<double>{3, 4, 30, 12, 30, 1, 1, 40, 9} << identityMatrix();
        QTest::newRow("short arc") << QList<double>{100, 50, 80, 80, 0, 0, 1, 110, 60} << turned;
        QTest::newRow("icon-sized") << QList<double>{256, 48, 208, 208, 0, 1, 0, 48, 256} << scaleMatrix(0.125, 0.125);
        QTest::newRow("large, scaled") << QList<double>{-300, 200, 600, 400, 45, 1, 0, 500, -150}
                                       << matrixMultiply(scaleMatrix(3, 3), turned);
    }

    void arcPointsAreTheDefinedOnes()
    {
        QFETCH(QList<double>, arc);
        QFETCH(Matrix, m);
        // QString::arg writes six significant digits, enough to put the numbers of this table into
        // the text exactly.
        const QString data = QStringLiteral("M %1 %2 A %3 %4 %5 %6 %7 %8 %9")
                                 .arg(arc[0]).arg(arc[1]).arg(arc[2]).arg(arc[3]).arg(arc[4]).arg(arc[5]).arg(arc[6])
                                 .arg(arc[7]).arg(arc[8]);
        const QPainterPath path = build(data, nullptr, 0, 0, m);
        const QList<QPointF> expected = arcPointsByDefinition(arc[0], arc[1], arc[2], arc[3], arc[4], int(arc[5]),
                                                              int(arc[6]), arc[7], arc[8], m);
        // An empty list would make the loop below prove nothing. No exact count is set, because
        // the summed steps may end just before or just after the last angle.
        QVERIFY(expected.size() > 300);
        // The start and the move, then one line per point.
        QCOMPARE(path.elementCount(), expected.size() + 1);
        double worst = 0;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const QPointF p = path.elementAt(int(i) + 1);
            QCOMPARE(path.elementAt(int(i) + 1).type, QPainterPath::LineToElement);
            // Keeps the largest deviation on either axis, so a failure reports how far off the
            // worst point is.
            worst = std::max({worst, std::abs(p.x() - expected[i].x()), std::abs(p.y() - expected[i].y())});
        }
        QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
    }

    void angles_data()
    {
        QTest::addColumn<double>("ux");
        QTest::addColumn<double>("uy");
        QTest::addColumn<double>("vx");
        QTest::addColumn<double>("vy");
        QTest::addColumn<double>("angle");
        QTest::newRow("quarter") << 1.0 << 0.0 << 0.0 << 1.0 << 90.0;
        // The result runs from 0 up to 360, so a quarter turn backward reads as 270 and not as
        // -90.
        QTest::newRow("back a quarter") << 0.0 << 1.0 << 1.0 << 0.0 << 270.0;
        // The negative zero must not turn the half circle into -180.
        QTest::newRow("opposite") << 1.0 << 0.0 << -1.0 << -0.0 << 180.0;
        QTest::newRow("a hair back") << 1.0 << 0.0 << 1.0 << -0.01 << 0.0;
        // -1.5 is first cut to -1 and then raised by 360, giving 359; the other order would give
        // 358. For the same reason the row above, at -0.57 degrees, ends at 0.
        QTest::newRow("a degree and a half back") << 1.0 << 0.0 << std::cos(-1.5 * M_PI / 180) << std::sin(-1.5 * M_PI / 180) << 359.0;
    }

    void angles()
    {
        QFETCH(double, ux);
        QFETCH(double, uy);
        QFETCH(double, vx);
        QFETCH(double, vy);
        QFETCH(double, angle);
        QCOMPARE(angleBetweenVectors(ux, uy, vx, vy), angle);
    }

    void points_data()
    {
        QTest::addColumn<QString>("piece");
        QTest::addColumn<bool>("isPoint");
        QTest::newRow("pair") << "10,20" << true;
        QTest::newRow("pair with units") << "10px,-2e1" << true;
        // The comma alone makes it a pair, even with the second number missing.
        QTest::newRow("comma then nothing") << "10," << true;
        QTest::newRow("lone number") << "10" << false;
        QTest::newRow("three numbers") << "1,2,3" << false;
    }

    void points()
    {
        QFETCH(QString, piece);
        QFETCH(bool, isPoint);
        // Starts with the opposite of the expected value, so pointFromPiece has to set it in
        // either case.
        bool ok = !isPoint;
        const QPointF point = pointFromPiece(piece, ok);
        QCOMPARE(ok, isPoint);
        // This row also proves that units are dropped and exponents read: -2e1 is -20.
        if (piece == QLatin1String("10px,-2e1"))
            QCOMPARE(point, QPointF(10, -20));
    }
};

MARVOLIN_TEST_MAIN(TestSvgPath)
#include "tst_svgpath.moc"
