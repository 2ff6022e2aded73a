#pragma once

#include "svg/render/outline.h"

#include <QColor>

class QPainter;

namespace KorvantiSVGPevrin {

// Fills `path` (non-zero winding, every figure closed) with one colour
// straight into the picture `painter` paints on, antialiased by the exact
// area each pixel has inside the path. The painter's own fill pays for every
// segment of a path in several passes; this one pays once per segment, which
// is what a path of many short segments (an arc is 360) needs.
//
// Takes only what it paints exactly as the painter would place it: a
// premultiplied ARGB picture, an affine transform, no clipping, the painter's
// opacity 1 and source-over composition. Answers false and paints nothing
// otherwise, and the caller fills with the painter.
bool fillWithCoverage(QPainter &painter, const Outline &path, const QColor &colour);

} // namespace KorvantiSVGPevrin
