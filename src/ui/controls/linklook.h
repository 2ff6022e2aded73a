#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The link's decisions, apart from the widget: its colour in each state and
// where its icon and text go.
namespace LinkLook {

// `base` lightened by 20 while hovered (and not pressed), darkened by 10
// while pressed (over the link or not), and darkened by 50 more while
// disabled.
QColor colour(const QColor &base, bool mouseOver, bool mouseDown, bool enabled);

// Where the icon goes (the values of the link's IconPosition).
enum IconPosition : int { Left = 0, Top = 1, Right = 2 };

struct Input
{
    QSizeF size;            // the control
    qreal padding = 5;
    qreal iconSize = 16;    // the icon's box, square
    bool hasIcon = false;
    qreal iconWidth = 0;    // the icon picture's own width in points (centres it on top)
    int iconPosition = Left;
    int alignment = 0;      // without an icon: 0 default, 1 left, 2 centre, 3 right
    bool hasText = true;
    qreal textWidth = 0;
    qreal lineHeight = 0;
    qreal ascent = 0;
};

struct Placement
{
    std::optional<QRectF> icon;
    qreal textX = 0;
    qreal textTop = 0;
    qreal limit = 0;        // the width the text may take before it is cut with an ellipsis
    qreal baseline = 0;
};

Placement place(const Input &input);

} // namespace LinkLook
