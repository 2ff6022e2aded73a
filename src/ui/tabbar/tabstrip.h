#pragma once

#include "ui/tabbar/korvantitabbaritem.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class KorvantiTabBarRenderer;
class KorvantiTabBarStyle;

// A tab strip as its renderer and its painting see it: its size, scale and font,
// its hover and selected tabs, its overflow type and style, and a factory of
// pictures at its scale. KorvantiTabBar is one; tests give a plain one, so that
// layout and painting run without a widget.
class TabStrip
{
public:
    // How the strip shows tabs that do not fit.
    enum class OverflowTypes : qint64 {
        Shadow = 0,       // a fading shadow over each edge beyond which tabs continue
        ButtonsRight = 1, // both scroll buttons at the right end
        ButtonsLeft = 2,  // both at the left end
        ButtonsSplit = 3, // the left one at the left end, the right one at the right end
    };

    virtual ~TabStrip() = default;

    // The strip's size in points.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Pixels per point of the strip's window.
    virtual qreal ScaleFactor() const = 0;
    // The font a style's font "System" and size 0 stand for.
    virtual QFont BaseFont() const = 0;
    virtual bool Enabled() const = 0;
    virtual OverflowTypes OverflowType() const = 0;
    virtual TabItem HoverItem() const = 0;
    virtual TabItem SelectedItem() const = 0;
    // The style of the strip's renderer; null without a renderer.
    virtual std::shared_ptr<KorvantiTabBarStyle> Style() const = 0;
    // A transparent picture of width x height points (each truncated) at the
    // strip's scale.
    virtual QImage BitmapForCaching(qreal width, qreal height) const = 0;
};

// What a bar keeps of its tabs between events: the tabs and their state, the
// scroll offset, what the last paint laid out, and the drag under way. Painting
// writes the layout; the pointer handling reads it until the next paint.
struct TabStripState
{
    std::shared_ptr<KorvantiTabBarRenderer> Renderer;
    QList<TabItem> items; // display order, left to right
    TabItem mSelectedItem;
    TabItem mhoverItem; // under the pointer; during a reorder drag, the dragged tab
    TabStrip::OverflowTypes mOverflowType = TabStrip::OverflowTypes::Shadow;
    int mscrollOffset = 0; // how far the strip is shifted left: 0 or negative
    TabItem scrollToWhenBounded; // to be scrolled into view once laid out

    // Laid out by the last paint. The strip runs from x 0 (the first tab's left
    // edge) to totalWidth and shows at control x drawingArea.left +
    // mscrollOffset + its own x. No drawing area before the first paint, or
    // when the last one had no tab to show.
    double totalWidth = 0;
    std::optional<QRectF> drawingArea;
    std::optional<QRectF> boundsScrollLeft; // overflow buttons, control coordinates
    std::optional<QRectF> boundsScrollRight;

    bool hoverOverflowLeft = false;
    bool hoverOverflowRight = false;
    bool downOverflowLeft = false;
    bool downOverflowRight = false;

    // A reorder drag: where it began, the control x of the dragged picture, the
    // tab it would land before (null: after the last), and the drop target for
    // which the host was last asked whether to allow it, with its answer.
    std::optional<QPointF> dragStart;
    double dragPosition = -1;
    TabItem dragOverItem;
    TabItem lastDragOverItem;
    bool lastDragDisallowResult = true;
};
