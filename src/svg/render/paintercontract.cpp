/*
 * Builds an element's own style item first, because both the merge over the parent's style and the
 * transform lookup read it.
 */
#include "svg/render/paintercontract.h"

#include "svg/style/svgtransform.h"

namespace KorvantiSVGPevrin {

PainterStart startPainting(const SvgNode &element, const Matrix &parentMatrix, const StyleItem &parentStyle,
                           const RenderContext &context)
{
    PainterStart start{buildStyleItem(element, context.tables), parentStyle, {}};
    ApplyValues(start.style, start.own);
    const QString *transform = start.own.find(u"transform");
    // With the parent on the left, the element's own transform acts first.
    start.m = !transform
        ? parentMatrix
        : matrixMultiply(parentMatrix, buildTransformationMatrix(*transform));
    return start;
}

} // namespace KorvantiSVGPevrin
