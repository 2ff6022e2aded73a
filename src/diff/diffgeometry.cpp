/*
 * Turns the rows, the pane's size and the scroll offsets into row indexes, offsets and rectangles.
 * The functions keep no state and do not call one another, so they can be used in any order.
 * Lengths stay doubles until a scroll bar needs them; its maximum, page and value are cut to int.
 */
#include "diff/diffgeometry.h"

#include <algorithm>
#include <cmath>

namespace DiffGeometry {

qint64 gutterNumber(const DiffRange &row)
{
    // An added row's LineStart is only the count of base lines above it, so it must not win here:
    // with LineStart 7 and DestinationLineStart 9 the result is 9.
    if (row.LineStart <= 0 || (row.Type == DiffRange::ChangeTypes::Added && row.DestinationLineStart > 0))
        return row.DestinationLineStart;
    return row.LineStart;
}

qint64 largestLineNumber(const QList<DiffRange> &rows)
{
    qint64 largest = 1;
    for (const DiffRange &row : rows)
        largest = std::max(largest, row.DestinationLineStart > 0 ? row.DestinationLineStart : row.LineStart);
    return largest;
}

double numberColumnWidth(double numberTextWidth)
{
    return std::max(42.0, numberTextWidth + 20);
}

ScrollRanges scrollRanges(double contentHeight, double contentWidth, double gutterWidth, double width, double height)
{
    ScrollRanges ranges;
    // Each bar takes room from the other direction. The width is settled first, from the full
    // height; a horizontal bar then shortens the view and can make the vertical bar needed too:
    // content 195 high in a pane of 200 fits, but not in the 186 left above a horizontal bar.
    const bool taller = contentHeight > height;
    const double visibleWidth = std::max(0.0, width - (taller ? ScrollBarThickness : 0) - gutterWidth);
    const double horizontalOverflow = std::max(0.0, contentWidth - visibleWidth);
    // An overflow of half a point or less brings up no bar.
    ranges.horizontalNeeded = horizontalOverflow > 0.5;
    const double visibleHeight = ranges.horizontalNeeded ? height - ScrollBarThickness : height;
    const double verticalOverflow = std::max(0.0, contentHeight - visibleHeight);
    ranges.verticalNeeded = verticalOverflow > 0.5;
    ranges.horizontalMaximum = int(horizontalOverflow);
    ranges.horizontalPage = int(visibleWidth);
    ranges.verticalMaximum = int(verticalOverflow);
    ranges.verticalPage = int(visibleHeight);
    ranges.horizontalBar = QRectF(gutterWidth, height - ScrollBarThickness, int(visibleWidth), ScrollBarThickness);
    ranges.verticalBar = QRectF(width - ScrollBarThickness, 0, ScrollBarThickness, int(visibleHeight));
    return ranges;
}

Overflow paintedOverflow(double contentHeight, double contentWidth, double width, double height)
{
    const double visibleWidth = contentHeight > height ? width - ScrollBarThickness : width;
    const double visibleHeight = contentWidth > visibleWidth ? height - ScrollBarThickness : height;
    return {std::max(0.0, contentWidth - visibleWidth), std::max(0.0, contentHeight - visibleHeight)};
}

qsizetype rowAtPoint(const QList<DiffRange> &rows, QPointF point, double paneHeight)
{
    if (rows.isEmpty() || point.y() < 0 || point.y() > paneHeight)
        return -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A QRectF holds the points on its edges.
        if (rows[i].Bounds && rows[i].Bounds->contains(point))
            return i;
    }
    return -1;
}

qsizetype lineIndexAtY(double y, double verticalOffset, double rowHeight, qsizetype rowCount)
{
    if (rowCount <= 0 || rowHeight <= 0)
        return -1;
    // Rounding down, not toward zero, keeps a point just above the first row out of it: -5 / 20
    // gives -1, not 0. The range is checked while the index is still a double, before the
    // conversion could overflow.
    const double index = std::floor((y + verticalOffset) / rowHeight);
    if (index < 0 || index >= double(rowCount))
        return -1;
    return qsizetype(index);
}

std::optional<double> scrollTarget(qsizetype index, double verticalOffset, double rowHeight, double viewHeight)
{
    const double top = double(index) * rowHeight;
    if (top < verticalOffset)
        return top;
    // With rows 20 high, a view of 100 and offset 0, row 10 ends at 220, so the target is 120.
    if (top + rowHeight > verticalOffset + viewHeight)
        return top + rowHeight - viewHeight;
    return std::nullopt;
}

bool jumpsTo(double offset, double target, double rowHeight)
{
    return std::abs(target - offset) < 3 * rowHeight;
}

double easedOffset(double start, double target, double t)
{
    if (t >= 1)
        return target;
    // Halfway through the time, three quarters of the way is done: from 0 to 100, t = 0.5 gives
    // 75.
    const double eased = 1 - (1 - t) * (1 - t);
    return start + (target - start) * eased;
}

double autoScrollSpeed(double y, double height)
{
    // Half the distance past the band's inner edge: y = 10 gives -5, and y = -20, above the pane,
    // gives -20.
    if (y < AutoScrollBand)
        return (y - AutoScrollBand) * 0.5;
    if (y > height - AutoScrollBand)
        return (y - (height - AutoScrollBand)) * 0.5;
    return 0;
}

int scrolledValue(int value, double delta, int lineStep, int maximum)
{
    // Limited as a double, so a huge delta cannot overflow the int.
    return int(std::max(0.0, std::min(double(maximum), value + delta * lineStep)));
}

QRectF loadingBox(double width, double height)
{
    const double boxWidth = std::min(320.0, width - 40);
    return QRectF((width - boxWidth) / 2, (height - 60) / 2, boxWidth, 60);
}

} // namespace DiffGeometry
