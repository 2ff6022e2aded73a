#pragma once

#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

namespace KorvantiSVGPevrin {

// What every element painter builds first: the merged style item (the
// parent's with the element's own copied over it) and the element matrix (the
// parent matrix times the element's own transform). The transform comes from
// the element's own style item only, so an ancestor's transform, inherited as
// a value, is never applied twice.
struct PainterStart
{
    StyleItem own;
    StyleItem style;
    Matrix m;
};

PainterStart startPainting(const SvgNode &element, const Matrix &parentMatrix, const StyleItem &parentStyle,
                           const RenderContext &context);

} // namespace KorvantiSVGPevrin
