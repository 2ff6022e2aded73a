#pragma once

#include "ui/foundation/colorgroup.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <Qt>

#include <optional>

// The search field's decisions, apart from the widget: where its icons and
// their press areas go, where the embedded text field lies, what a press and
// a hover do, and which colours it paints in. Lengths are points; icon
// pictures are device pixels at `scale` pixels per point.
namespace SearchFieldLayout {

// Half the smaller side, at least 1.
qreal iconSize(QSizeF control);

// The pixel sizes asked of the icon set for an icon of `size` points (the set
// truncates them): the left icon and the history caret square, the clear
// button four fifths as wide as high. The caret is given half the icon size.
QSizeF magnifierPixels(qreal size, qreal scale);
QSizeF caretPixels(qreal size, qreal scale);
QSizeF clearPixels(qreal size, qreal scale);

// The icon pictures one paint got from the icon set, in pixels; none where it
// gave none (not ready yet) or where the icon is not shown.
struct Pictures
{
    std::optional<QSize> magnifier;
    std::optional<QSize> caret;   // asked for only while the history has entries and is shown
    bool clearShown = false;      // the clear button is due (clear button on, text not empty)
    std::optional<QSize> clear;
};

struct Areas
{
    std::optional<QRectF> magnifierDrawn;
    std::optional<QRectF> caretDrawn;
    std::optional<QRectF> clearDrawn;
    // The press areas: the left icon widened over half the caret, and the
    // clear button, which keeps the last paint's area while it is not shown.
    std::optional<QRectF> boundsMagnifier;
    std::optional<QRectF> boundsClear;
};

// Places one paint's icons in a control of `control` points.
Areas place(QSizeF control, qreal scale, const Pictures &pictures, std::optional<QRectF> previousClear);

// The embedded text field's rectangle, in the same coordinates as `control`
// (the holder's): between the left press area and the clear button's, one
// line of `lineHeight` centred with 8 points more below it. Values are
// truncated toward zero after the holder's offset is added.
QRect fieldGeometry(QRect control, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                    qreal lineHeight);

enum class PressAction { Clear, HistoryMenu, Focus };

// A press at `at`: the clear button's area clears (even after the button has
// gone), the left area opens the history menu while the history is shown and
// has entries, anything else gives the focus.
PressAction pressAction(QPointF at, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                        bool hasHistory, bool historyHasEntries);

// The pointer shape over `at`: the pointing hand over the left area while
// the history has entries (shown or not) and over the clear button while
// there is text, else the I-beam.
Qt::CursorShape cursorAt(QPointF at, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                         bool historyHasEntries, bool hasText);

// A colour group of opaque white becomes one of FEFEFE, opaque black one of
// 010101; any other is kept.
ColorGroup nudged(const ColorGroup &colours);

} // namespace SearchFieldLayout

// The colours of one paint. With custom colours every colour that is painted
// must be set; a missing one is a misuse and raises RuntimeException.
struct SearchFieldColours
{
    bool custom = false;
    bool enabled = true;
    std::optional<ColorGroup> background;
    std::optional<ColorGroup> magnifier;
    std::optional<ColorGroup> clearButton;
    std::optional<ColorGroup> text;

    // The custom background (a little darker while disabled), or the
    // system's control background for the state.
    QColor backgroundColour() const;
    // The custom magnifier colour, or the system's control text colour in
    // either state.
    QColor iconColour() const;
    // The custom clear-button colour, or the icon colour.
    QColor clearColour() const;
    // The custom text colour in either state, or the system's for the state;
    // the hint takes it too.
    QColor textColour() const;
};
