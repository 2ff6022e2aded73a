#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The updater window's geometry, apart from the window: where a control goes
// when the window changes size, the steps that collapse the window into its
// compact progress view, and where a picture is drawn.
namespace UpdaterLayout {

// A control's new rectangle when its window changes size by `delta`: a
// control locked to both edges of a direction stretches, one locked only to
// the right or bottom edge moves with it, any other stays.
QRect anchored(const QRect &control, const QSize &delta, Qt::Edges locks);

// What the collapse changes: the window's height, the page panel's top and
// height, and the cancel button's left edge.
struct Collapse
{
    int windowHeight = 0;
    int pagesTop = 0;
    int pagesHeight = 0;
    int cancelLeft = 0;

    friend bool operator==(const Collapse &, const Collapse &) = default;
};

// The compact window's height, where the collapse ends.
inline constexpr int compactHeight = 172;

// One step of the collapse for a timer period of `periodMs`, each value cut
// to a whole number: the window 1.248 x period shorter, the panel 0.44 x
// period shorter and 0.3667 x period higher, the cancel button 0.4 x period
// further left. A window already at most compactHeight high, or a collapse
// that was cancelled, stops instead (`stop`) at compactHeight, moving
// nothing else.
struct Step
{
    Collapse next;
    bool stop = false;
};
Step collapseStep(const Collapse &now, int periodMs, bool canceled);

// Where a picture of `picture` pixels goes in a canvas of `canvas` points:
// scaled by the smaller of the two ratios (canvas less `inset` on each axis
// over picture), proportions kept, centred. A ratio that comes out 0 counts
// as 1. Empty for an empty picture.
QRectF fitted(const QSizeF &canvas, const QSize &picture, qreal inset = 0);

// Where a window with `bounds` goes to be centred on the nearest of the
// screens' available rectangles `screens` (nearest by horizontal plus
// vertical distance between centres, cut to whole points; the earlier screen
// on a tie): its new top-left corner. Empty with no screen.
std::optional<QPoint> centred(const QRect &bounds, const QList<QRect> &screens);

} // namespace UpdaterLayout
