/*
 * Checks how a window rectangle is brought back onto the nearest of several screens, or centred
 * there on request. Each row gives the screens, the rectangle and the expected new place, where an
 * empty result means there is nothing to move. The screens are plain rectangles, so no real
 * display is involved.
 */
#include "ui/foundation/screenplacement.h"

#include "testenvironment.h"

#include <QtTest>

using ScreenPlacement::Screen;

// Lets the test table's columns and QFETCH carry these types.
Q_DECLARE_METATYPE(QList<ScreenPlacement::Screen>)
Q_DECLARE_METATYPE(std::optional<QRectF>)

class TestScreenPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nearestDisplay_data()
    {
        QTest::addColumn<QList<Screen>>("screens");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<std::optional<QRectF>>("expected");

        // Two side-by-side screens with a 25-point panel at the top.
        const Screen left{QRectF(0, 0, 1000, 800), QRectF(0, 25, 1000, 775)};
        // The first rectangle is the full screen, the second the area left below the panel, y 25
        // to 800.
        const Screen right{QRectF(1000, 0, 1000, 800), QRectF(1000, 25, 1000, 775)};
        const QList<Screen> two{left, right};

        QTest::newRow("inside a screen stays, even nearer another")
            << two << QRectF(600, 300, 390, 200) << false << std::optional<QRectF>();
        QTest::newRow("edges on the area's edges count as inside")
            << two << QRectF(0, 25, 1000, 775) << false << std::optional<QRectF>();
        // The right edge would be at 2200, so x becomes 2000 - 400 = 1600.
        QTest::newRow("hanging over the second screen's right edge comes back onto it")
            << two << QRectF(1800, 100, 400, 300) << false << std::optional<QRectF>(QRectF(1600, 100, 400, 300));
        QTest::newRow("above the panel moves down")
            << two << QRectF(100, 0, 400, 300) << false << std::optional<QRectF>(QRectF(100, 25, 400, 300));
        QTest::newRow("below the bottom moves up")
            << two << QRectF(100, 700, 400, 300) << false << std::optional<QRectF>(QRectF(100, 500, 400, 300));
        // Both edges cannot fit, and the right one has the last word: 1000 - 1200 = -200.
        QTest::newRow("wider than the area ends on its right edge")
            << two << QRectF(-50, 100, 1200, 300) << false << std::optional<QRectF>(QRectF(-200, 100, 1200, 300));
        // The rectangle's centre x is 1100, 600 from the left screen's centre and 400 from the
        // right one's. It then moves right until its left edge is at 1000.
        QTest::newRow("straddling both: the nearer centre wins")
            << two << QRectF(900, 100, 400, 300) << false << std::optional<QRectF>(QRectF(1000, 100, 400, 300));
        QTest::newRow("equal distance: the first screen")
            << two << QRectF(800, 100, 400, 300) << false << std::optional<QRectF>(QRectF(600, 100, 400, 300));
        // y is (800 - 300) / 2 = 250; centring in the area would give 262.5.
        QTest::newRow("centred on the full screen, not its area")
            << two << QRectF(1100, 100, 400, 300) << true << std::optional<QRectF>(QRectF(1300, 250, 400, 300));
        QTest::newRow("centring happens even inside an area")
            << two << QRectF(10, 30, 400, 300) << true << std::optional<QRectF>(QRectF(300, 250, 400, 300));
        QTest::newRow("far off screen comes back to the nearest")
            << two << QRectF(5000, 5000, 400, 300) << false << std::optional<QRectF>(QRectF(1600, 500, 400, 300));
        QTest::newRow("no screen") << QList<Screen>() << QRectF(0, 0, 10, 10) << true << std::optional<QRectF>();
    }

    void nearestDisplay()
    {
        QFETCH(QList<Screen>, screens);
        QFETCH(QRectF, bounds);
        QFETCH(bool, centre);
        QFETCH(std::optional<QRectF>, expected);
        const auto placed = ScreenPlacement::nearestDisplay(bounds, screens, centre);
        QCOMPARE(placed.has_value(), expected.has_value());
        // The has_value check above returns on a mismatch, so placed holds a value here.
        if (expected)
            QCOMPARE(*placed, *expected);
    }
};

MARVOLIN_TEST_MAIN(TestScreenPlacement)
#include "tst_screenplacement.moc"
