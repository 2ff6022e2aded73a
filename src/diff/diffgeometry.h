#pragma once

#include "diff/diffrange.h"

#include <QList>
#include <QRectF>

#include <optional>

// Where things go in the diff pane, in points from its top left corner, as
// plain functions of the rows, the pane's size and the scroll offsets. The
// widget paints and scrolls by these; tests check them without a window.
namespace DiffGeometry {

// Thickness of the overlay scroll bars.
inline constexpr double ScrollBarThickness = 14;
// Width of the column with the change marker, right of the line numbers.
inline constexpr double MarkerColumnWidth = 26;
// Room beside a row's text: before it (from the gutter) and in the content width.
inline constexpr double TextIndent = 12;
inline constexpr double TextMargin = 32;
// Scroll steps of one wheel notch: vertical and horizontal.
inline constexpr int VerticalLineStep = 18;
inline constexpr int HorizontalLineStep = 20;
// A selection drag this close to the top or bottom edge scrolls.
inline constexpr double AutoScrollBand = 20;

// The number shown in the gutter: the base line, or the compare line for added
// rows and rows without a base line. Nothing is shown for 0 or less.
qint64 gutterNumber(const DiffRange &row);

// The largest number the gutter must hold (at least 1).
qint64 largestLineNumber(const QList<DiffRange> &rows);

// Width of the line number column for a largest number whose text is
// `numberTextWidth` wide.
double numberColumnWidth(double numberTextWidth);

// The scroll bars' settings for content of the given size in a pane of the
// given size whose text area starts at `gutterWidth`.
struct ScrollRanges
{
    bool horizontalNeeded = false;
    bool verticalNeeded = false;
    int horizontalMaximum = 0;
    int verticalMaximum = 0;
    int horizontalPage = 0;
    int verticalPage = 0;
    QRectF horizontalBar; // in pane coordinates
    QRectF verticalBar;
};
ScrollRanges scrollRanges(double contentHeight, double contentWidth, double gutterWidth, double width, double height);

// What a paint for a host (DiffViewer::Paint) leaves the scroll bars: how far
// content of the given height, and of the given width measured from the
// pane's left edge, overflows a paint area of `width` x `height`, room kept
// for the bars it would need. 0 where nothing overflows.
struct Overflow
{
    double horizontal = 0;
    double vertical = 0;
};
Overflow paintedOverflow(double contentHeight, double contentWidth, double width, double height);

// The first row whose painted Bounds hold `point`, edges included (the
// earlier of two rows on their shared edge), or -1: also for a point above
// the pane or below its `paneHeight`, and rows no paint has placed are passed.
qsizetype rowAtPoint(const QList<DiffRange> &rows, QPointF point, double paneHeight);

// The row under a vertical position, or -1 for none.
qsizetype lineIndexAtY(double y, double verticalOffset, double rowHeight, qsizetype rowCount);

// The vertical offset that brings a row into view: its top at the top edge when
// it starts above the view, its bottom at the bottom edge when it ends below.
// Nothing when the row is in view already.
std::optional<double> scrollTarget(qsizetype index, double verticalOffset, double rowHeight, double viewHeight);

// Whether scrolling from `offset` to `target` is short enough to jump.
bool jumpsTo(double offset, double target, double rowHeight);

// The offset of a smooth scroll at fraction t of its time: quick at first,
// slowing into the target, exactly on it from t = 1 on.
double easedOffset(double start, double target, double t);

// Points per tick a selection drag at `y` scrolls: negative toward earlier rows,
// growing with the distance into (or beyond) the edge band.
double autoScrollSpeed(double y, double height);

// A scroll bar value moved by `delta` steps of `lineStep`, kept from 0 to `maximum`.
int scrolledValue(int value, double delta, int lineStep, int maximum);

// The box that shows the build's progress.
QRectF loadingBox(double width, double height);

} // namespace DiffGeometry
