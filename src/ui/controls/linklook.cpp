/*
 * Works out a link's colour and the places of its icon and text from plain values, keeping no
 * state between calls. The horizontal layout follows the alignment without an icon and the icon
 * position with one; the baseline is derived last, since an icon on top moves the text down.
 */
#include "ui/controls/linklook.h"

#include "ui/foundation/korvanticolors.h"

#include <algorithm>

namespace LinkLook {

QColor colour(const QColor &base, bool mouseOver, bool mouseDown, bool enabled)
{
    QColor result = base;
    if (mouseOver && !mouseDown)
        result = KorvantiColors::Lighten(result, 20);
    if (mouseDown)
        result = KorvantiColors::Darken(result, 10);
    if (!enabled)
        result = KorvantiColors::Darken(result, 50);
    return result;
}

Placement place(const Input &in)
{
    const qreal w = in.size.width(), h = in.size.height();
    const qreal p = in.padding, s = in.iconSize, tw = in.textWidth, th = in.lineHeight;
    Placement out;
    out.textTop = (h - th) / 2;
    out.limit = std::min(tw, w - 2 * p);

    if (!in.hasIcon) {
        switch (in.alignment) {
        case 1:
            out.textX = p;
            break;
        case 0:
        case 2:
            out.textX = (w - out.limit) / 2;
            break;
        case 3:
            out.textX = w - out.limit - p;
            break;
        default:
            out.textX = 0;
            break;
        }
    } else {
        switch (in.iconPosition) {
        case Left:
            out.icon = QRectF(p, (h - s) / 2, s, s);
            out.textX = s + 2 * p;
            // With a 16 point icon, padding 5 and a width of 100, the text starts at 26 and may
            // take 69.
            out.limit = std::min(tw, w - (s + 2 * p) - p);
            break;
        case Top: {
            const qreal widest = std::max({s, tw, w});
            const qreal reserve = in.hasText ? 2 * p : 0;
            const qreal iconY = std::max((h - (s + th + p + reserve)) / 2, p);
            out.icon = QRectF((widest - in.iconWidth) / 2, iconY, s, s);
            out.textX = (widest - tw) / 2;
            out.textTop = s + iconY + p;
            out.limit = tw;
            break;
        }
        case Right:
            out.icon = QRectF(w - p - s, (h - s) / 2, s, s);
            out.textX = w - 2 * p - s - tw;
            out.limit = tw;
            break;
        default:
            out.icon = QRectF(0, 0, s, s);
            out.textX = 0;
            break;
        }
    }
    // Ascent 12, line height 16 and top 10 give 20.
    out.baseline = in.ascent + out.textTop - (th - in.ascent) / 2;
    return out;
}

} // namespace LinkLook
