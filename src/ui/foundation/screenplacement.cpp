/*
 * Chooses a screen for a window and shifts the window's rectangle, never its size, to fit there.
 * One pass over the screens ends early at the first that already contains the window, or else
 * keeps the closest. Clamping and then optional centring work on that choice.
 */
#include "ui/foundation/screenplacement.h"

#include <cmath>

namespace ScreenPlacement {

std::optional<QRectF> nearestDisplay(const QRectF &bounds, const QList<Screen> &screens, bool centre)
{
    const Screen *chosen = nullptr;
    qint64 chosenDistance = 0;
    for (const Screen &screen : screens) {
        const QRectF &area = screen.available;
        if (!centre && area.contains(bounds))
            return std::nullopt;
        const QPointF a = area.center();
        const QPointF b = bounds.center();
        // Truncated to whole units, so 10.2 and 10.9 tie and the earlier screen stays.
        const auto distance = qint64(std::trunc(std::abs(a.x() - b.x()) + std::abs(a.y() - b.y())));
        if (!chosen || distance < chosenDistance) {
            chosen = &screen;
            chosenDistance = distance;
        }
    }
    if (!chosen)
        return std::nullopt;

    const QRectF &area = chosen->available;
    QRectF r = bounds;
    if (r.left() < area.left())
        r.moveLeft(area.left());
    // With an area from 0 to 1000, a window 300 wide at 900 moves to 700.
    if (r.left() + r.width() > area.left() + area.width())
        r.moveLeft(area.left() + area.width() - bounds.width());
    if (r.top() < area.top())
        r.moveTop(area.top());
    if (r.top() + r.height() > area.top() + area.height())
        r.moveTop(area.top() + area.height() - bounds.height());
    if (centre) {
        const QRectF &full = chosen->full;
        r.moveLeft(full.left() + (full.width() - r.width()) / 2);
        r.moveTop(full.top() + (full.height() - r.height()) / 2);
    }
    return r;
}

} // namespace ScreenPlacement
