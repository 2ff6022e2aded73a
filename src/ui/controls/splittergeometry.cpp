#include "ui/controls/splittergeometry.h"

namespace SplitterGeometry {

bool isUpright(QSize size)
{
    return size.width() < size.height();
}

int thickness(QSize size)
{
    return size.height() < size.width() ? size.height() : size.width();
}

int flooredMinimumLeftTop(int value, int thickness)
{
    return value < thickness ? thickness : value;
}

int flooredMinimumRightBottom(int value, int thickness)
{
    return value < thickness ? 2 * thickness : value;
}

Bounds bounds(std::optional<int> extent, int minimumLeftTop, int minimumRightBottom)
{
    if (!extent)
        return Bounds{};
    return Bounds{minimumLeftTop, *extent - minimumRightBottom};
}

int step(int position, int thickness, int delta, Bounds bounds)
{
    if (position + delta < bounds.low)
        delta = bounds.low - position;
    // The test looks at the far edge, the correction puts the near edge at
    // the bound: a bar held there moves back only once the pointer has gone
    // back by its thickness.
    if (position + thickness + delta > bounds.high)
        delta = bounds.high - position;
    return position + delta;
}

Qt::CursorShape hoverCursor(QSize size)
{
    return size.height() < size.width() ? Qt::SplitVCursor : Qt::SplitHCursor;
}

} // namespace SplitterGeometry
