#pragma once

#include <QSize>
#include <Qt>

#include <optional>

// The splitter bar's decisions, apart from the widget: which way it lies, how
// its minimums are floored, and where a drag step leaves it.
namespace SplitterGeometry {

// Upright (a vertical bar that moves left and right) when narrower than high;
// a square bar lies.
bool isUpright(QSize size);

// The bar's thickness as the minimum setters see it: the height when it is
// less than the width, else the width.
int thickness(QSize size);

// A near minimum below the thickness is raised to the thickness.
int flooredMinimumLeftTop(int value, int thickness);

// A far minimum below the thickness becomes twice the thickness.
int flooredMinimumRightBottom(int value, int thickness);

// Where the bar's near edge may go along its axis, in its holder's
// coordinates. The two may cross; the far one wins then.
struct Bounds
{
    int low = 0;
    int high = 0;
};

// The bounds inside a holder `extent` long along the axis (none: no holder,
// and the bar stays at 0).
Bounds bounds(std::optional<int> extent, int minimumLeftTop, int minimumRightBottom);

// The near edge after a drag step of `delta` from `position`: held at the low
// bound, and then, when its far edge would pass the high bound, with its near
// edge put at the high bound.
int step(int position, int thickness, int delta, Bounds bounds);

// The hover cursor: up-and-down over a lying bar, else left-and-right (a
// square bar shows the latter, although it moves up and down).
Qt::CursorShape hoverCursor(QSize size);

} // namespace SplitterGeometry
