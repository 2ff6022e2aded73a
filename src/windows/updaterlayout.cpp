/*
 * Computes window geometry from plain values and returns the result, holding no state and touching
 * no widget. The collapse is driven from outside: the caller feeds each step's `next` back in as
 * `now` until `stop` is set. The other functions each answer a single question about placement.
 */
#include "windows/updaterlayout.h"

#include <algorithm>
#include <cmath>

namespace UpdaterLayout {

// The two axes are handled separately. With 50 points more width, a control at left 408 locked to
// the right edge moves to 458 at the same size; locked to both edges, it keeps its left and grows
// by 50.
QRect anchored(const QRect &control, const QSize &delta, Qt::Edges locks)
{
    QRect moved = control;
    if (locks.testFlag(Qt::LeftEdge) && locks.testFlag(Qt::RightEdge))
        moved.setWidth(control.width() + delta.width());
    else if (locks.testFlag(Qt::RightEdge))
        moved.moveLeft(control.left() + delta.width());
    if (locks.testFlag(Qt::TopEdge) && locks.testFlag(Qt::BottomEdge))
        moved.setHeight(control.height() + delta.height());
    else if (locks.testFlag(Qt::BottomEdge))
        moved.moveTop(control.top() + delta.height());
    return moved;
}

Step collapseStep(const Collapse &now, int periodMs, bool canceled)
{
    Step step;
    step.next = now;
    // Tested before moving, so a step may overshoot and the next call corrects it: from 180 with a
    // period of 10 the height becomes int(167.52) = 167, then 172 with `stop`. The period must be
    // positive, since with 0 nothing shrinks and the end is not reached.
    if (now.windowHeight <= compactHeight || canceled) {
        step.next.windowHeight = compactHeight;
        step.stop = true;
        return step;
    }
    const double period = periodMs;
    step.next.windowHeight = int(now.windowHeight - 1.248 * period);
    step.next.pagesHeight = int(now.pagesHeight - 0.44 * period);
    step.next.pagesTop = int(now.pagesTop - 0.36666666666666664 * period);
    step.next.cancelLeft = int(now.cancelLeft - 0.4 * period);
    return step;
}

// `inset` is the total per axis, half on each side. A 128 x 128 picture in a 74 x 68 canvas with
// inset 10 has ratios 0.5 and 0.453, so it is drawn 58 x 58 at (8, 5).
QRectF fitted(const QSizeF &canvas, const QSize &picture, qreal inset)
{
    // Also keeps the divisions below from dividing by zero.
    if (picture.isEmpty())
        return {};
    qreal widthRatio = (canvas.width() - inset) / picture.width();
    qreal heightRatio = (canvas.height() - inset) / picture.height();
    if (widthRatio == 0)
        widthRatio = 1;
    if (heightRatio == 0)
        heightRatio = 1;
    const qreal scale = std::min(widthRatio, heightRatio);
    const QSizeF size(picture.width() * scale, picture.height() * scale);
    return QRectF(QPointF((canvas.width() - size.width()) / 2, (canvas.height() - size.height()) / 2), size);
}

std::optional<QPoint> centred(const QRect &bounds, const QList<QRect> &screens)
{
    // QRectF keeps the half points that QRect::center() would round away.
    const QPointF centre = QRectF(bounds).center();
    std::optional<QRect> best;
    qint64 bestDistance = 0;
    for (const QRect &screen : screens) {
        const QPointF screenCentre = QRectF(screen).center();
        const auto distance = qint64(std::abs(screenCentre.x() - centre.x()) + std::abs(screenCentre.y() - centre.y()));
        if (!best || distance < bestDistance) {
            best = screen;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    // A 406 x 286 window on a 1920 x 1080 screen at the origin goes to (757, 397).
    return QPoint(int(best->left() + (best->width() - bounds.width()) / 2.0),
                  int(best->top() + (best->height() - bounds.height()) / 2.0));
}

} // namespace UpdaterLayout
