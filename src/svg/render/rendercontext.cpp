/*
 * Keeps running totals of the work one render does and throws once a total exceeds its limit; it
 * also searches the elements being painted for a given one.
 */
#include "svg/render/rendercontext.h"

#include "svg/style/svgexception.h"

#include <algorithm>

namespace KorvantiSVGPevrin {

void RenderContext::countElement()
{
    if (++m_elements > kMaxPaintedElements)
        throw SVGException(QStringLiteral("Document too complex: more than %1 painted elements.").arg(kMaxPaintedElements), 4);
}

void RenderContext::countSegments(qint64 count)
{
    m_segments += count;
    if (m_segments > kMaxPathSegments)
        throw SVGException(QStringLiteral("Document too complex: more than %1 path segments.").arg(kMaxPathSegments), 4);
}

void RenderContext::countPixels(qint64 count)
{
    if (count > kMaxPicturePixels)
        throw SVGException(QStringLiteral("Document too complex: a warped picture of more than %1 pixels.").arg(kMaxPicturePixels), 4);
    // A picture over the single limit has thrown before it is added here. Sixteen pictures of 2^24
    // pixels fill the total of 2^28 exactly and pass; one more pixel throws.
    m_pixels += count;
    if (m_pixels > kMaxWarpedPixels)
        throw SVGException(QStringLiteral("Document too complex: more than %1 warped pixels.").arg(kMaxWarpedPixels), 4);
}

bool RenderContext::isBeingPainted(const SvgNode *node) const
{
    return std::find(painting.begin(), painting.end(), node) != painting.end();
}

} // namespace KorvantiSVGPevrin
