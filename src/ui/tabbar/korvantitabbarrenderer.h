#pragma once

#include "ui/tabbar/tabstrip.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;
class QPainterPath;
class KorvantiTabBarStyle;

// A shadow cast by everything drawn while it is set.
struct ShadowBrush
{
    QPointF offset;
    QColor colour;
    qreal blur = 0;
};

// Draws a tab strip: its background, border and disabled veil straight into the
// strip's painter, and each tab, close box, drop indicator and overflow shadow
// or button as a new picture at the strip's scale, which the caller places and
// owns. It also owns the two placement rules of the strip's layout. Every
// operation is virtual: a subclass changes the strip's look by overriding one.
// It keeps nothing between calls; a renderer without a style throws
// RuntimeException from every operation that needs the style.
class KorvantiTabBarRenderer
{
public:
    // Makes a new style with that class's own defaults (all colours unset).
    KorvantiTabBarRenderer();
    virtual ~KorvantiTabBarRenderer() = default;

    // Edge of the square in which a tab's icon and its close box are drawn, in points.
    qint64 IconSize = 16;
    // The strip's look; a tab's own style takes its place for that tab.
    std::shared_ptr<KorvantiTabBarStyle> Style;

    // Where the indicator picture's top left corner goes for an anchor at a tab
    // boundary: 5 to the right, which centres it on the tabs' overlap. None
    // leaves the indicator out.
    virtual std::optional<QPointF> CalculateDropIndicatorOffsets(QPointF anchor, const TabStrip &bar);

    // Where a tab goes, given the right edge of the tabs before it: there for
    // the first tab, 10 to the left for every other, so neighbours overlap.
    virtual QPointF CalculateTabOffsets(QPointF position, const TabStrip &bar, const TabItem &item, int index);

    // A close box of IconSize x IconSize points: a cross on a rounded square in
    // the hovered, selected or normal look (hovered wins), in the colours of the
    // renderer's style even for a tab with a style of its own.
    virtual QImage DrawCloseButton(const TabStrip &bar, bool hovered, bool selected);

    // The soft dark halo every tab casts; none draws tabs without shadow.
    virtual std::optional<ShadowBrush> ItemShadowBrush();

    // Fills `size` (the whole strip) with the background.
    virtual void PaintBackground(const TabStrip &bar, QPainter &g, QSizeF size);

    // Strokes the border around `size`; a border width of 0 or less draws nothing.
    virtual void PaintBorder(const TabStrip &bar, QPainter &g, QSizeF size);

    // Veils `size` while the strip is disabled.
    virtual void PaintDisabledLayer(const TabStrip &bar, QPainter &g, QSizeF size);

    // The marker of where a dragged tab will land: 6 points wide, as high as
    // the strip, a dot at the top over a line 2 points wide.
    virtual QImage PaintDropIndicator(const TabStrip &bar);

    // The tab's finished picture (its width chosen by its width type, as high
    // as the strip), in its hover, selected or normal look. Sets the tab's
    // closeBounds to the close box's square in the picture's coordinates, or to
    // none when no close box is drawn. Null for a null tab.
    virtual QImage PaintItem(const TabStrip &bar, const TabItem &item);

    // What shows beyond the left or right edge of a strip that does not fit:
    // under OverflowTypes::Shadow a fading shadow, under the button types a
    // 20-point scroll button in its pressed, hovered or normal look (pressed
    // wins); null for any other overflow type.
    virtual QImage PaintOverflowLeft(const TabStrip &bar, bool hovered, bool pressed);
    virtual QImage PaintOverflowRight(const TabStrip &bar, bool hovered, bool pressed);

    // Built-in colours (the style's colours take their place where set).
    static QColor selectionBlue();   // selected tab, pressed button, hovered cross
    static QColor darkSurface();     // tab and button fill, dark appearance
    static QColor lightSurface();    // tab and button fill, light appearance
    static QColor hoverFill();       // selection blue lightened by 50, kept in range

private:
    enum class Edge { Left, Right };
    QImage paintOverflow(const TabStrip &bar, bool hovered, bool pressed, Edge edge);
    void drawArrow(const TabStrip &bar, QPainter &g, QSizeF size, const QColor &colour, Edge edge);
    static QPainterPath getTabShape(double w, double h);
    const KorvantiTabBarStyle &requireStyle() const;
};
