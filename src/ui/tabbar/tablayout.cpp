/*
 * Does the strip's geometry without painting or changing the state it is given: placing overflow
 * controls, finding tabs under a point, limiting the scroll offset and locating the drop
 * indicator. Pointer positions arrive in the control's coordinates and pass through stripX before
 * they are compared with tab bounds, which are in strip coordinates. The scroll offset is 0 or
 * negative once clamped. Entries of the item list must not be null, but a tab without bounds is
 * tolerated and simply can't be hit.
 */
#include "ui/tabbar/tablayout.h"

#include <cmath>

namespace TabLayout {

OverflowPlacement placeOverflow(TabStrip::OverflowTypes type, QSizeF control, std::optional<QSizeF> left,
                                std::optional<QSizeF> right)
{
    using Types = TabStrip::OverflowTypes;
    const double width = control.width(), height = control.height();
    OverflowPlacement place;
    switch (type) {
    case Types::Shadow:
        // Shadows lie over the tabs, so they take nothing from the drawing area.
        if (left)
            place.left = QRectF(QPointF(0, 0), *left);
        if (right)
            place.right = QRectF(QPointF(width - right->width(), 0), *right);
        place.drawingArea = QRectF(0, 0, width, height);
        break;
    case Types::ButtonsRight: {
        // Works inward from the right edge. With a width of 300 and two buttons of 20, right
        // starts at 280, left at 260, and the tabs get 0 to 260. A missing left button becomes an
        // empty rectangle at the current edge, because the drawing area ends where it starts.
        double edge = width;
        if (right) {
            edge -= right->width();
            place.right = QRectF(QPointF(edge, 0), *right);
        }
        if (left) {
            edge -= left->width();
            place.left = QRectF(QPointF(edge, 0), *left);
        } else {
            place.left = QRectF(edge, 0, 0, 0);
        }
        place.drawingArea = QRectF(0, 0, place.left.left(), height);
        break;
    }
    case Types::ButtonsLeft: {
        double edge = 0;
        if (left) {
            place.left = QRectF(QPointF(0, 0), *left);
            edge += left->width();
        }
        // Here the drawing area begins at the right button's right edge, so a missing one still
        // needs an empty rectangle at the correct x. With two buttons of 20 the area starts at 40.
        place.right = right ? QRectF(QPointF(edge, 0), *right) : QRectF(edge, 0, 0, 0);
        place.drawingArea = QRectF(place.right.right(), 0, width - place.right.right(), height);
        break;
    }
    case Types::ButtonsSplit:
        if (left)
            place.left = QRectF(QPointF(0, 0), *left);
        place.right = right ? QRectF(QPointF(width - right->width(), 0), *right) : QRectF(width, 0, 0, 0);
        // A missing left button leaves a default rectangle whose right edge and width are 0, so
        // the formula holds without a special case.
        place.drawingArea =
            QRectF(place.left.right(), 0, width - place.left.width() - place.right.width(), height);
        break;
    }
    return place;
}

double stripX(const TabStripState &state, double controlX)
{
    // With an offset of -50 and a drawing area starting at 20, control x 100 is strip x 100 + 50 -
    // 20 = 130.
    return controlX - state.mscrollOffset - (state.drawingArea ? state.drawingArea->left() : 0);
}

namespace {

// The index of the last tab whose bounds hold the probe, -1 for none.
qsizetype indexAt(const TabStripState &state, QPointF probe)
{
    // Searched from the end because neighbours overlap: with tabs at 0 to 120 and 110 to 200, a
    // probe at 115 finds the second.
    for (qsizetype i = state.items.size() - 1; i >= 0; --i) {
        const auto &bounds = state.items.at(i)->bounds;
        if (bounds && bounds->contains(probe))
            return i;
    }
    return -1;
}

} // namespace

TabItem itemFromPoint(const TabStripState &state, QPointF pos, double height)
{
    // The probe uses half the strip's height instead of the pointer's y, so the horizontal
    // position alone decides.
    const qsizetype i = indexAt(state, QPointF(stripX(state, pos.x()), height / 2));
    return i < 0 ? nullptr : state.items.at(i);
}

TabItem itemFromDragPoint(const TabStripState &state, QPointF pos, double height)
{
    const double x = stripX(state, pos.x());
    if (x < 0)
        return state.items.isEmpty() ? nullptr : state.items.first();
    const qsizetype i = indexAt(state, QPointF(x, height / 2));
    if (i < 0)
        return nullptr;
    // The left half of a tab, centre included, yields that tab and the right half the one after
    // it. For a tab from 110 to 200, x 150 gives the tab itself and 160 the next. Null results
    // past the middle of the last tab, or where no tab is hit.
    if (x <= state.items.at(i)->bounds->center().x())
        return state.items.at(i);
    return i + 1 < state.items.size() ? state.items.at(i + 1) : nullptr;
}

bool hoverCloseButton(const TabStripState &state, const KorvantiTabBarItem &item, QPointF pos)
{
    return item.closeBounds && item.closeBounds->contains(QPointF(stripX(state, pos.x()), pos.y()));
}

std::optional<int> clampedScrollOffset(const TabStripState &state, double value)
{
    if (!state.drawingArea)
        return std::nullopt;
    // The limit at 0 must come last. With an area of 260 and tabs totalling 400, -200 becomes
    // -140. When the tabs total 200, the lower limit is +60, which the final test brings back to
    // 0, so a strip that fits stays unscrolled.
    double offset = std::trunc(value);
    const double least = state.drawingArea->width() - state.totalWidth;
    if (offset < least)
        offset = std::trunc(least);
    if (offset > 0)
        offset = 0;
    return int(offset);
}

std::optional<double> scrollTarget(const TabStripState &state, const QRectF &bounds)
{
    if (!state.drawingArea)
        return std::nullopt;
    // For an area of 260 at offset 0, a tab from 240 to 330 gives 260 - 330 = -70, which brings
    // its right edge into view. No value means the tab is already visible or there is no drawing
    // area. The result is not clamped here.
    const double visibleLeft = -state.mscrollOffset;
    const double visibleRight = visibleLeft + state.drawingArea->width();
    if (visibleRight < bounds.right())
        return state.drawingArea->width() - bounds.right();
    if (bounds.left() < visibleLeft)
        return -bounds.left();
    return std::nullopt;
}

std::optional<double> dropIndicatorAnchor(const TabStripState &state, std::optional<double> indicatorWidth)
{
    if (state.items.isEmpty())
        return std::nullopt;
    const double areaLeft = state.drawingArea ? state.drawingArea->left() : 0;
    const double half = indicatorWidth.value_or(0) / 2;
    // A tab under the drag wins, with the indicator centred on its left edge: area left 20, tab
    // left 110 and width 6 give 127. Otherwise a position before the first tab selects that tab's
    // left edge, and anything else the last tab's right edge.
    if (state.dragOverItem && indicatorWidth) {
        if (!state.dragOverItem->bounds)
            return std::nullopt;
        return areaLeft + state.dragOverItem->bounds->left() - half;
    }
    const auto &first = state.items.first()->bounds;
    if (first && first->left() > state.dragPosition)
        return areaLeft + first->left() - half;
    if (const auto &last = state.items.last()->bounds)
        return areaLeft + last->right();
    return std::nullopt;
}

} // namespace TabLayout
