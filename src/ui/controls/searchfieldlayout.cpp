/*
 * Computes the search field's icon places, press areas, text field rectangle, press and hover
 * results, and colours. The press areas that place returns are what fieldGeometry, pressAction and
 * cursorAt take, so they follow the icons of the last paint. Nothing is stored here: the caller
 * keeps the clear area and hands it back to the next place call.
 */
#include "ui/controls/searchfieldlayout.h"

#include "platform/runtimeexception.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <cmath>

namespace SearchFieldLayout {

qreal iconSize(QSizeF control)
{
    // A control of 200 by 24 gets 12; the lower limit keeps the size positive for an empty
    // control.
    return qMax(qMin(control.width(), control.height()) / 2, qreal(1));
}

QSizeF magnifierPixels(qreal size, qreal scale)
{
    return QSizeF(size * scale, size * scale);
}

QSizeF caretPixels(qreal size, qreal scale)
{
    return QSizeF(size / 2 * scale, size / 2 * scale);
}

QSizeF clearPixels(qreal size, qreal scale)
{
    return QSizeF(size * scale * 0.8, size * scale);
}

Areas place(QSizeF control, qreal scale, const Pictures &pictures, std::optional<QRectF> previousClear)
{
    const qreal w = control.width(), h = control.height();
    const qreal size = iconSize(control);
    // Picture sizes come in device pixels, so 24 pixels at scale 2 count as 12 points.
    const auto points = [scale](QSize pixels) { return QSizeF(pixels) / scale; };
    Areas areas;

    if (pictures.magnifier) {
        areas.magnifierDrawn = QRectF(8, (h - points(*pictures.magnifier).height()) / 2, size, size);
        areas.boundsMagnifier = areas.magnifierDrawn;
    }
    if (pictures.caret) {
        const QSizeF caret = points(*pictures.caret);
        areas.caretDrawn = QRectF(QPointF(8 + size, (h - caret.height()) / 2), caret);
        // A 12 point icon with a caret 6 wide gets an area 15 wide, ending at 23. Just this copy
        // is widened; magnifierDrawn keeps the size the icon is drawn at.
        if (areas.boundsMagnifier)
            areas.boundsMagnifier->setWidth(areas.boundsMagnifier->width() + caret.width() / 2);
        else
            areas.boundsMagnifier = areas.caretDrawn;
    }

    // The old area survives while the button is not due. Once it is due the area is dropped first,
    // so a picture that is not ready leaves no clear area.
    areas.boundsClear = previousClear;
    if (pictures.clearShown) {
        areas.boundsClear.reset();
        if (pictures.clear) {
            const QSizeF clear = points(*pictures.clear);
            // With the left area ending at 23, the button may start no further left than 31;
            // without one the limit is 8.
            const qreal afterIcon = (areas.boundsMagnifier ? areas.boundsMagnifier->right() : 0) + 8;
            // Never over the left icon, even when that pushes it past the
            // right edge.
            areas.clearDrawn = QRectF(QPointF(qMax(afterIcon, w - 8 - clear.width()), (h - clear.height()) / 2), clear);
            areas.boundsClear = areas.clearDrawn;
        }
    }
    return areas;
}

QRect fieldGeometry(QRect control, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                    qreal lineHeight)
{
    const auto truncated = [](qreal v) { return int(std::trunc(v)); };
    int inset = 4;
    // The area's right edge is relative to the control, so the inset is added to control.left() at
    // the end. An edge at 23 gives 31.
    if (boundsMagnifier)
        inset = truncated(boundsMagnifier->right() + 4 + 4);
    // A control 200 wide with inset 31 leaves 165, and a clear button 10 wide brings that down to
    // 151.
    int width = control.width() - inset - 4;
    if (boundsClear)
        width = truncated(width - boundsClear->width() - 4);
    const int height = truncated(lineHeight + 2 * 4);
    // Centres one line, not the taller field.
    const int top = truncated(control.top() + (control.height() - lineHeight) / 2);
    return QRect(control.left() + inset, top, width, height);
}

PressAction pressAction(QPointF at, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                        bool hasHistory, bool historyHasEntries)
{
    // Tested first, so clearing wins where the two areas overlap.
    if (boundsClear && boundsClear->contains(at))
        return PressAction::Clear;
    if (hasHistory && boundsMagnifier && boundsMagnifier->contains(at) && historyHasEntries)
        return PressAction::HistoryMenu;
    return PressAction::Focus;
}

Qt::CursorShape cursorAt(QPointF at, std::optional<QRectF> boundsMagnifier, std::optional<QRectF> boundsClear,
                         bool historyHasEntries, bool hasText)
{
    if (boundsMagnifier && boundsMagnifier->contains(at) && historyHasEntries)
        return Qt::PointingHandCursor;
    // The clear area outlives its button, so the text test takes the hand away once the field is
    // empty.
    if (boundsClear && boundsClear->contains(at) && hasText)
        return Qt::PointingHandCursor;
    return Qt::IBeamCursor;
}

ColorGroup nudged(const ColorGroup &colours)
{
    // The comparison includes alpha, so a translucent white or black keeps its group.
    const QRgb current = colours.current().rgba();
    if (current == qRgba(255, 255, 255, 255))
        return ColorGroup(QColor(254, 254, 254));
    if (current == qRgba(0, 0, 0, 255))
        return ColorGroup(QColor(1, 1, 1));
    return colours;
}

} // namespace SearchFieldLayout

namespace {

// Gives the group's current colour, or throws with the property's name in the message rather than
// falling back to a system colour.
QColor required(const std::optional<ColorGroup> &colours, const char *name)
{
    if (!colours)
        throw RuntimeException(QStringLiteral("%1 must be set while UseCustomColors is on.").arg(QLatin1String(name)));
    return colours->current();
}

} // namespace

QColor SearchFieldColours::backgroundColour() const
{
    using namespace KorvantiColors;
    if (custom) {
        // Looked up before the state is considered, so a missing background raises in the disabled
        // state too.
        const QColor colour = required(background, "BackgroundColor");
        return enabled ? colour : Darken(colour, 10);
    }
    return enabled ? SystemAware::BackgroundControl() : SystemAware::BackgroundControlDisabled();
}

QColor SearchFieldColours::iconColour() const
{
    return custom ? required(magnifier, "MagnifierColor") : KorvantiColors::SystemAware::TextControl();
}

QColor SearchFieldColours::clearColour() const
{
    // iconColour is reached here just with custom off, so it gives the system's control text
    // colour and cannot raise for a missing magnifier colour.
    return custom ? required(clearButton, "ClearButtonColor") : iconColour();
}

QColor SearchFieldColours::textColour() const
{
    using namespace KorvantiColors;
    if (custom)
        return required(text, "TextColor");
    return enabled ? SystemAware::TextControl() : SystemAware::TextControlDisabled();
}
