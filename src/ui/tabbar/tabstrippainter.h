#pragma once

#include "ui/tabbar/tabstrip.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

class QPainter;

// One paint of a tab strip through its renderer (state.Renderer): every tab's
// picture is made afresh and laid out, the pictures are composed into one strip
// picture, and the control shows its visible part with the drag look, the
// overflow pictures, the disabled veil and the border over it. Nothing is kept
// between paints but what it writes into the state.
namespace TabStripPainter {

// Whether the host forbids dropping `item` before `target` (null: after the
// last tab).
using DisallowReorder = std::function<bool(const TabItem &item, const TabItem &target)>;

struct Outcome
{
    bool complete = false; // the strip was shown (it had a renderer and a tab picture)
    std::optional<QRectF> previousDrawingArea;
};

// Paints the strip into `g`, which covers the control (`size` points). Writes
// the layout into `state` (totalWidth, drawingArea, the overflow button
// rectangles, each tab's image, bounds and closeBounds) and the drop veto
// memory, asking `disallow` once per change of the drop target during a drag.
// Without a renderer nothing is drawn; without tabs only the background is.
Outcome paint(QPainter &g, QSizeF size, const TabStrip &strip, TabStripState &state,
              const DisallowReorder &disallow);

// The laid-out tabs composed into one picture totalWidth wide (truncated) and
// as high as the strip, each with the renderer's shadow: the others in list
// order, then the selected tab, then the hovered one. Moves every drawn close
// box into strip coordinates, so it must run once per layout. Null when there
// is nothing to draw.
QImage drawItems(const TabStrip &strip, TabStripState &state);

} // namespace TabStripPainter
