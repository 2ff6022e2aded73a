#pragma once

#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

class QPainter;

namespace KorvantiSVGPevrin {

// Paints a "text" element: its character data and that of its tspan children
// as runs, each in the element's fill colour with the run's font family,
// size, weight, style and anchor. A tspan with an "x" or "y" moves the run
// position for itself and the runs after it. A run whose matrix is a
// translation with one uniform scale is drawn directly; any other goes through
// a picture and the projective warp.
void render_text(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context);

} // namespace KorvantiSVGPevrin
