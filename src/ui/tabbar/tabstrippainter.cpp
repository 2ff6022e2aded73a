/*
 * Paints one frame of a tab strip in a fixed order, with the strip state carrying results from
 * step to step. The layout step asks the renderer for each tab's picture and sets the tabs side by
 * side, which yields the total width. That width sizes a single off-screen picture, and comparing
 * it with the control's width decides whether overflow pictures are made and how much room the
 * tabs keep. Only then is the part selected by the scroll offset copied to the control, followed
 * by the drag look, overflow pictures, disabled layer and border. What stays in the state
 * afterwards describes this frame for hit testing.
 */
#include "ui/tabbar/tabstrippainter.h"

#include "ui/foundation/dropshadow.h"
#include "ui/tabbar/korvantitabbarrenderer.h"
#include "ui/tabbar/korvantitabbarstyle.h"
#include "ui/tabbar/tablayout.h"

#include <QPainter>

#include <cmath>

namespace TabStripPainter {
namespace {

// Gives the size in points, the unit of the control: a picture of 40 x 60 pixels at scale 2 counts
// as 20 x 30. A null picture becomes no size, which the placement takes as no overflow picture at
// that edge.
std::optional<QSizeF> sizeOf(const QImage &picture)
{
    if (picture.isNull())
        return std::nullopt;
    return picture.deviceIndependentSize();
}

void reloadIfAdaptive(const std::shared_ptr<KorvantiTabBarStyle> &style)
{
    if (style && style->IsSystemAdaptive)
        style->loadSystemValues();
}

// Lays the tabs side by side; a tab without a picture gets no bounds.
void layOut(const TabStrip &strip, TabStripState &state)
{
    KorvantiTabBarRenderer &renderer = *state.Renderer;
    const qsizetype last = state.items.size() - 1;
    // The running total width is both the next tab's proposed left edge and the final strip width,
    // so it must be 0 on entry. If tabs are 100 and 80 wide and the renderer moves the second 10
    // to the left, they span 0 to 100 and 90 to 170, and the total is 170.
    for (qsizetype i = 0; i <= last; ++i) {
        const TabItem item = state.items.at(i);
        reloadIfAdaptive(item->Style());
        item->image = renderer.PaintItem(strip, item);
        if (item->image.isNull()) {
            // Drops the bounds of an earlier paint. The total stays as it was, so the next tab
            // takes this place.
            item->bounds.reset();
            continue;
        }
        const QPointF at = renderer.CalculateTabOffsets(QPointF(state.totalWidth, 0), strip, item, int(i));
        item->bounds = QRectF(at, item->image.deviceIndependentSize());
        state.totalWidth = item->bounds->right();
    }
}

// The dragged tab's ghost and, unless the host forbids the drop, the indicator
// of where it lands.
void paintDrag(QPainter &g, const TabStrip &strip, TabStripState &state, const DisallowReorder &disallow)
{
    KorvantiTabBarRenderer &renderer = *state.Renderer;
    const TabItem dragged = state.mhoverItem;
    const QImage indicator = renderer.PaintDropIndicator(strip);
    // Only the y of this offset is used; the ghost's x comes from the drag position.
    const QPointF offset =
        renderer.CalculateTabOffsets(QPointF(0, 0), strip, dragged, int(state.items.indexOf(dragged)));
    // Confines the opacity to the ghost, so the indicator below is drawn at the painter's own
    // opacity.
    g.save();
    g.setOpacity(0.75);
    if (!dragged->image.isNull())
        g.drawImage(QPointF(state.dragPosition, offset.y()), dragged->image);
    g.restore();

    // The host is asked once per drop target, not at every paint.
    bool disallowed = state.lastDragDisallowResult;
    if (state.dragOverItem != state.lastDragOverItem)
        disallowed = disallow ? disallow(dragged, state.dragOverItem) : false;
    // Stored before the early return, so a refused target is not asked about again at the next
    // paint. An empty callback counts as permission.
    state.lastDragOverItem = state.dragOverItem;
    state.lastDragDisallowResult = disallowed;
    if (disallowed)
        return;

    std::optional<double> indicatorWidth;
    if (!indicator.isNull())
        indicatorWidth = indicator.deviceIndependentSize().width();
    const auto anchor = TabLayout::dropIndicatorAnchor(state, indicatorWidth);
    if (!anchor)
        return;
    if (const auto at = renderer.CalculateDropIndicatorOffsets(QPointF(*anchor, 0), strip); at && !indicator.isNull())
        g.drawImage(QPointF(at->x() + state.mscrollOffset, at->y()), indicator);
}

} // namespace

QImage drawItems(const TabStrip &strip, TabStripState &state)
{
    if (state.totalWidth <= 0 || strip.Height() < 1)
        return QImage();
    QImage picture = strip.BitmapForCaching(std::trunc(state.totalWidth), strip.Height());
    QPainter g(&picture);
    const std::optional<ShadowBrush> shadow = state.Renderer->ItemShadowBrush();
    // Dereferences the tab's bounds unchecked, so each caller tests them first.
    const auto draw = [&](const TabItem &item) {
        const QPointF at = item->bounds->topLeft();
        if (shadow)
            DropShadow::draw(g, at, item->image, shadow->offset, shadow->colour, shadow->blur);
        else
            g.drawImage(at, item->image);
    };
    for (const TabItem &item : std::as_const(state.items)) {
        if (item->image.isNull() || !item->bounds)
            continue;
        // Moves the box from tab to strip coordinates: x 70 in a tab starting at 90 becomes 160.
        // It comes before the test below so that the selected and hovered tabs, drawn later, are
        // shifted too.
        if (item->HasCloseButton() && item->closeBounds)
            item->closeBounds->translate(item->bounds->left(), 0);
        if (item != state.mhoverItem && item != state.mSelectedItem)
            draw(item);
    }
    // The selected and the hovered tab lie on top.
    if (state.mSelectedItem && state.mSelectedItem->bounds && !state.mSelectedItem->image.isNull())
        draw(state.mSelectedItem);
    if (state.mhoverItem && state.mhoverItem->bounds && !state.mhoverItem->image.isNull())
        draw(state.mhoverItem);
    return picture;
}

Outcome paint(QPainter &g, QSizeF size, const TabStrip &strip, TabStripState &state,
              const DisallowReorder &disallow)
{
    Outcome outcome;
    // Saved before the reset below, which ensures that an early return leaves no drawing area from
    // the previous paint.
    outcome.previousDrawingArea = state.drawingArea;
    state.totalWidth = 0;
    state.boundsScrollLeft = QRectF();
    state.boundsScrollRight = QRectF();
    state.drawingArea.reset();
    if (!state.Renderer)
        return outcome;
    KorvantiTabBarRenderer &renderer = *state.Renderer;

    reloadIfAdaptive(strip.Style());
    renderer.PaintBackground(strip, g, size);
    if (state.items.isEmpty())
        return outcome;

    layOut(strip, state);
    const QImage picture = drawItems(strip, state);
    if (picture.isNull())
        return outcome;

    // Overflow: which pictures there are decides where they go and what is
    // left for the strip.
    const TabStrip::OverflowTypes type = state.mOverflowType;
    QImage left, right;
    if (picture.deviceIndependentSize().width() > size.width()) {
        // With a strip 500 wide in a control of 300, offset 0 overflows on the right only, -100 on
        // both sides and -200 on the left only.
        const bool leftOverflow = state.mscrollOffset < 0;
        const bool rightOverflow = state.mscrollOffset + state.totalWidth > size.width();
        const auto makeLeft = [&]() {
            if (leftOverflow)
                left = renderer.PaintOverflowLeft(strip, state.hoverOverflowLeft, state.downOverflowLeft);
        };
        const auto makeRight = [&]() {
            if (rightOverflow)
                right = renderer.PaintOverflowRight(strip, state.hoverOverflowRight, state.downOverflowRight);
        };
        if (type == TabStrip::OverflowTypes::ButtonsRight) {
            makeRight();
            makeLeft();
        } else {
            makeLeft();
            makeRight();
        }
        const TabLayout::OverflowPlacement place = TabLayout::placeOverflow(type, size, sizeOf(left), sizeOf(right));
        state.drawingArea = place.drawingArea;
        state.boundsScrollLeft = place.left;
        state.boundsScrollRight = place.right;
    } else {
        state.drawingArea = QRectF(QPointF(0, 0), size);
    }

    if (state.drawingArea) {
        // Source in the strip picture's pixels, so the copy needs no resampling.
        const QRectF area = *state.drawingArea;
        const qreal scale = strip.ScaleFactor();
        // At scale 2 and offset -50, an area of 300 x 30 points reads 600 x 60 pixels starting at
        // pixel 100.
        g.drawImage(area, picture, QRectF(-state.mscrollOffset * scale, 0, area.width() * scale, area.height() * scale));
    }

    // Drawn before the overflow pictures, so these cover the ghost where they meet.
    if (state.dragStart && state.mhoverItem)
        paintDrag(g, strip, state, disallow);

    if (!left.isNull() && state.boundsScrollLeft)
        g.drawImage(*state.boundsScrollLeft, left);
    if (!right.isNull() && state.boundsScrollRight)
        g.drawImage(*state.boundsScrollRight, right);
    // Shadows are no buttons: nothing to hit under this type.
    if (type == TabStrip::OverflowTypes::Shadow) {
        // Cleared only now because the drawing just above still needs the rectangles.
        state.boundsScrollLeft.reset();
        state.boundsScrollRight.reset();
    }

    if (!strip.Enabled())
        renderer.PaintDisabledLayer(strip, g, size);
    renderer.PaintBorder(strip, g, size);
    outcome.complete = true;
    return outcome;
}

} // namespace TabStripPainter
