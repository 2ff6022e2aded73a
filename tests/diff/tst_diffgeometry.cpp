// Where the diff pane puts rows, scroll bars and pages, without a window.
#include "testenvironment.h"

#include "diff/diffgeometry.h"
#include "diff/diffpagelayout.h"

using namespace DiffGeometry;
using Type = DiffRange::ChangeTypes;

// Qt Test runs each private slot as a test, and a slot with a matching _data slot once per row of
// that table. QTEST compares a value with the named column of the current row and needs the column
// to have exactly the value's type.
class TestDiffGeometry : public QObject
{
    Q_OBJECT

private slots:
    void scrollBars_data();
    void scrollBars();
    void hostPaintOverflow_data();
    void hostPaintOverflow();
    void rowsUnderPositions();
    void scrolling();
    void gutterNumbers_data();
    void gutterNumbers();
    void pages_data();
    void pages();
};

// The expected numbers follow from bars 14 points thick and a text area of 500 - 70 = 430.
void TestDiffGeometry::scrollBars_data()
{
    QTest::addColumn<double>("contentHeight");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("horizontalMaximum");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("verticalMaximum");
    // A 500 x 300 pane whose text area starts 70 points in.
    QTest::newRow("fits") << 300.0 << 430.0 << false << 0 << false << 0;
    // These two rows enclose the tolerance: 0.5 points over needs no bar, 0.8 does. The maximum is
    // in whole points and 0.8 becomes 0, so a bar can be needed with a maximum of 0.
    QTest::newRow("half a point too tall") << 300.5 << 100.0 << false << 0 << false << 0;
    QTest::newRow("under a point too tall") << 300.8 << 100.0 << false << 0 << true << 0;
    // A width of 420 fits into 430, but not into the 416 left beside the vertical bar, which gives
    // 4. The horizontal bar then leaves 286 of the height, and 1000 - 286 = 714.
    QTest::newRow("taller: the vertical bar narrows the text") << 1000.0 << 420.0 << true << 4 << true << 714;
    // A height of 290 fits into 300, but not into the 286 above the horizontal bar, which gives 4.
    // The horizontal maximum stays 600 - 430 = 170: a vertical bar that appears this late does not
    // narrow the text again.
    QTest::newRow("wider: the horizontal bar lowers the view") << 290.0 << 600.0 << true << 170 << true << 4;
}

void TestDiffGeometry::scrollBars()
{
    QFETCH(double, contentHeight);
    QFETCH(double, contentWidth);
    const ScrollRanges ranges = scrollRanges(contentHeight, contentWidth, 70, 500, 300);
    QTEST(ranges.horizontalNeeded, "horizontal");
    QTEST(ranges.horizontalMaximum, "horizontalMaximum");
    QTEST(ranges.verticalNeeded, "vertical");
    QTEST(ranges.verticalMaximum, "verticalMaximum");
    // The vertical bar ends at 286 when both bars show, so they do not overlap in the corner. Bar
    // rectangles are checked just for bars that are needed.
    if (ranges.verticalNeeded)
        QCOMPARE(ranges.verticalBar, QRectF(486, 0, 14, ranges.horizontalNeeded ? 286 : 300));
    if (ranges.horizontalNeeded)
        QCOMPARE(ranges.horizontalBar.topLeft(), QPointF(70, 286));
}

void TestDiffGeometry::hostPaintOverflow_data()
{
    QTest::addColumn<double>("contentHeight");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<double>("horizontal");
    QTest::addColumn<double>("vertical");
    // A 500 x 300 picture; the width is measured from its left edge.
    QTest::newRow("fits") << 300.0 << 500.0 << 0.0 << 0.0;
    // The same steps as for the scroll bars, but without the 70 points at the left: 490 against
    // 500 - 14 = 486 gives 4, and 1000 - 286 gives 714.
    QTest::newRow("taller: the vertical bar narrows the width") << 1000.0 << 490.0 << 4.0 << 714.0;
    QTest::newRow("wider: the horizontal bar lowers the height") << 290.0 << 600.0 << 100.0 << 4.0;
}

void TestDiffGeometry::hostPaintOverflow()
{
    QFETCH(double, contentHeight);
    QFETCH(double, contentWidth);
    const Overflow overflow = paintedOverflow(contentHeight, contentWidth, 500, 300);
    QTEST(overflow.horizontal, "horizontal");
    QTEST(overflow.vertical, "vertical");
}

// The row is (y + scroll offset) / row height, rounded down: (0 + 30) / 20 gives 1. A position
// above the view still finds a row while the sum is not negative.
void TestDiffGeometry::rowsUnderPositions()
{
    // Scrolled by 30 points, rows 20 points high, 10 rows.
    QCOMPARE(lineIndexAtY(0, 30, 20, 10), 1);
    QCOMPARE(lineIndexAtY(-10, 30, 20, 10), 1);
    // The sum is -1 here; plain truncation would give row 0, so a negative sum has to be caught.
    // At the other end 199 is still row 9, while 200 is past the last row.
    QCOMPARE(lineIndexAtY(-31, 30, 20, 10), -1);
    QCOMPARE(lineIndexAtY(169, 30, 20, 10), 9);
    QCOMPARE(lineIndexAtY(170, 30, 20, 10), -1);
    // Without rows, or with a row height of 0, there is no row to find and nothing may be divided.
    QCOMPARE(lineIndexAtY(5, 0, 20, 0), -1);
    QCOMPARE(lineIndexAtY(5, 0, 0, 10), -1);
}

// A row above the view goes to its own top, 3 * 20 = 60; one below goes to its bottom less the
// view height, 21 * 20 - 100 = 320. A row already in view gives no target.
void TestDiffGeometry::scrolling()
{
    // Rows 20 high, view 100 high, scrolled to 200 (rows 10 to 14 in view).
    QCOMPARE(scrollTarget(3, 200, 20, 100), std::optional<double>(60));  // top at the top edge
    QCOMPARE(scrollTarget(20, 200, 20, 100), std::optional<double>(320)); // bottom at the bottom edge
    QCOMPARE(scrollTarget(12, 200, 20, 100), std::nullopt);
    // The limit is three row heights: a distance of 59 jumps, one of 60 does not.
    QVERIFY(jumpsTo(200, 259, 20));
    QVERIFY(!jumpsTo(200, 260, 20));

    QCOMPARE(easedOffset(0, 100, 0), 0.0);
    // Half the time covers 1 - 0.5 * 0.5 = 0.75 of the way, so the movement slows towards its end.
    // Progress beyond 1 must stay at the target.
    QCOMPARE(easedOffset(0, 100, 0.5), 75.0);
    QCOMPARE(easedOffset(0, 100, 1.3), 100.0);

    QCOMPARE(autoScrollSpeed(0, 300), -10.0);
    QCOMPARE(autoScrollSpeed(-100, 300), -60.0);
    QCOMPARE(autoScrollSpeed(20, 300), 0.0);
    QCOMPARE(autoScrollSpeed(281, 300), 0.5);
    QCOMPARE(autoScrollSpeed(340, 300), 30.0);

    // Three steps of 18 make 54, which is held to the maximum of 40; 10 - 18 is held to 0.
    QCOMPARE(scrolledValue(0, 3, 18, 40), 40);
    QCOMPARE(scrolledValue(10, -1, 18, 40), 0);
    QCOMPARE(scrolledValue(10, 1, 18, 40), 28);

    // The box is centred, (500 - 320) / 2 = 90, and in a narrow pane it shrinks to leave 20 points
    // on each side.
    QCOMPARE(loadingBox(500, 300), QRectF(90, 120, 320, 60));
    QCOMPARE(loadingBox(300, 300).width(), 260.0);
}

// The base line is shown unless the row is added or has no base line (0); then the compare line
// is. The type travels as an int and gutterNumbers() casts it back.
void TestDiffGeometry::gutterNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("lineStart");
    QTest::addColumn<qint64>("destination");
    QTest::addColumn<qint64>("shown");
    QTest::newRow("unchanged") << int(Type::Unchanged) << qint64(4) << qint64(6) << qint64(4);
    QTest::newRow("added shows its compare line") << int(Type::Added) << qint64(3) << qint64(7) << qint64(7);
    QTest::newRow("removed shows its base line") << int(Type::Removed) << qint64(3) << qint64(2) << qint64(3);
    QTest::newRow("moved here shows its base count") << int(Type::Moved) << qint64(5) << qint64(9) << qint64(5);
    QTest::newRow("no base line: the compare line") << int(Type::Moved) << qint64(0) << qint64(9) << qint64(9);
    QTest::newRow("removed above every compare line") << int(Type::Removed) << qint64(1) << qint64(0) << qint64(1);
}

void TestDiffGeometry::gutterNumbers()
{
    QFETCH(int, type);
    QFETCH(qint64, lineStart);
    QFETCH(qint64, destination);
    DiffRange row;
    row.Type = Type(type);
    row.LineStart = lineStart;
    row.DestinationLineStart = destination;
    QTEST(gutterNumber(row), "shown");
}

// Each inner list holds the line heights of one row. A piece reads row, page, top, height, first
// line, line count. The last piece of a row is 4 points higher than its lines: 50 becomes 54.
void TestDiffGeometry::pages_data()
{
    using Pieces = QList<DiffPageLayout::Piece>;
    QTest::addColumn<QList<QList<double>>>("lines");
    QTest::addColumn<Pieces>("expected");
    // Pages 200 high: rows go from 36 to 164 (128 points).
    QTest::newRow("rows fill a page, then the next")
        << QList<QList<double>>{{50}, {50}, {30}}
        << Pieces{{0, 0, 36, 54, 0, 1}, {1, 0, 90, 54, 0, 1}, {2, 1, 36, 34, 0, 1}};
    QTest::newRow("a short row is 13 high") << QList<QList<double>>{{5}} << Pieces{{0, 0, 36, 13, 0, 1}};
    // The tall row does not use the rest of page 0. Two lines fill 120 of the 128 points, a third
    // would not fit, and the last two take 120 + 4.
    QTest::newRow("a row taller than a page goes on over the next pages")
        << QList<QList<double>>{{20}, {60, 60, 60, 60}}
        << Pieces{{0, 0, 36, 24, 0, 1}, {1, 1, 36, 120, 0, 2}, {1, 2, 36, 124, 2, 2}};
    QTest::newRow("a tall first row starts on the first page")
        << QList<QList<double>>{{100, 100}} << Pieces{{0, 0, 36, 100, 0, 1}, {0, 1, 36, 104, 1, 1}};
}

void TestDiffGeometry::pages()
{
    QFETCH(QList<QList<double>>, lines);
    QFETCH(QList<DiffPageLayout::Piece>, expected);
    const auto pieces = DiffPageLayout::place(lines, 200);
    // A different count ends the test here, so the loop cannot read past the end of the expected
    // list.
    QCOMPARE(pieces.size(), expected.size());
    for (qsizetype k = 0; k < pieces.size(); ++k) {
        QCOMPARE(pieces[k].row, expected[k].row);
        QCOMPARE(pieces[k].page, expected[k].page);
        QCOMPARE(pieces[k].top, expected[k].top);
        QCOMPARE(pieces[k].height, expected[k].height);
        QCOMPARE(pieces[k].firstLine, expected[k].firstLine);
        QCOMPARE(pieces[k].lineCount, expected[k].lineCount);
    }
}

MARVOLIN_TEST_MAIN(TestDiffGeometry)
#include "tst_diffgeometry.moc"
