#pragma once

#include "svg/render/outline.h"
#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

#include <QPainterPath>

class QPainter;

namespace KorvantiSVGPevrin {

// Paints a finished path (already in picture coordinates) by the style item:
// first the fill (a colour with "fill-opacity", or a linear gradient named by
// "url(#id)"), then the stroke (colour, width, dashes, cap, join). `scale`
// multiplies the stroke width and dash lengths; `closePath` closes the open
// figures for the stroke (the fill always closes them). Leaves the painter's
// state as it found it.
void RenderPath(QPainter &painter, const Outline &path, const StyleItem &style, double scale,
                bool closePath, bool doFill, bool doStroke, const RenderContext &context);

// How much an element matrix scales stroke widths: the length of the mapped
// x unit vector, so a rotation or a mirror keeps the stroke as wide as it is.
double strokeScale(const Matrix &m);

// Whether a paint text says "none" (blanks around it and letter case ignored).
bool isNone(const QString &paint);

} // namespace KorvantiSVGPevrin
