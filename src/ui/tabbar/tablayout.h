#pragma once

#include "ui/tabbar/tabstrip.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where things are in a tab strip, as plain functions of what the last paint
// laid out (TabStripState): the overflow buttons and the drawing area, the tab
// or close box under a point, the drop target of a drag, and the scroll
// offsets. Control coordinates are points from the control's top left corner;
// the tabs' bounds are strip coordinates (see TabStripState).
namespace TabLayout {

// Where the overflow pictures go and which part of the control shows the
// strip, for pictures of the given sizes (none for a picture not made: no
// overflow at that edge, or none from the renderer). Buttons take no room under
// OverflowTypes::Shadow, where the shadows lie over the tabs. A rectangle stays
// empty (0, 0, 0, 0) where the type gives it no place; no drawing area for a
// type outside the four.
struct OverflowPlacement
{
    std::optional<QRectF> drawingArea;
    QRectF left;
    QRectF right;
};
OverflowPlacement placeOverflow(TabStrip::OverflowTypes type, QSizeF control, std::optional<QSizeF> left,
                                std::optional<QSizeF> right);

// The strip x of a control x (no drawing area counts as one starting at 0).
double stripX(const TabStripState &state, double controlX);

// The tab at a control point. The probe runs along the middle of a control
// `height` high, so any point at a tab's x hits it; where neighbours overlap
// the right-hand one wins.
TabItem itemFromPoint(const TabStripState &state, QPointF pos, double height);

// The tab a dragged tab would land before when released at `pos`: the tab
// under the point when the point lies on its left half, else the one after it;
// the first tab left of the strip; null (after the last tab) beyond the last
// tab or on the last tab's right half.
TabItem itemFromDragPoint(const TabStripState &state, QPointF pos, double height);

// Whether `pos` lies on the item's close box as the last paint placed it.
bool hoverCloseButton(const TabStripState &state, const KorvantiTabBarItem &item, QPointF pos);

// The scroll offset that `value` becomes: truncated, then kept from the
// truncated drawing-area width less the strip's width up to 0. None before a
// paint has laid out a drawing area: the assignment is dropped.
std::optional<int> clampedScrollOffset(const TabStripState &state, double value);

// The scroll offset that brings a tab with these strip bounds into view: its
// right edge to the drawing area's right edge when it is hidden there (tested
// first), else its left edge to the left edge; none when it is in view or no
// drawing area is laid out.
std::optional<double> scrollTarget(const TabStripState &state, const QRectF &bounds);

// The x of the drop indicator's anchor during a drag, before the renderer's
// offset and the scroll offset: half an indicator left of the drop target's
// left edge, or of the first tab's when the drag is left of it, else at the
// last tab's right edge. None when there is no such tab with bounds.
std::optional<double> dropIndicatorAnchor(const TabStripState &state, std::optional<double> indicatorWidth);

} // namespace TabLayout
