/*
 * Looks attributes up by a linear, case-sensitive search, so the first of several equal names
 * answers.
 */
#include "svg/style/svgnode.h"

namespace KorvantiSVGPevrin {

QString SvgNode::attribute(QLatin1String attributeName) const
{
    for (const auto &attribute : attributes) {
        if (attribute.first == attributeName)
            return attribute.second;
    }
    // An absent attribute and an empty one both read as empty; hasAttribute tells them apart.
    return QString();
}

bool SvgNode::hasAttribute(QLatin1String attributeName) const
{
    for (const auto &attribute : attributes) {
        if (attribute.first == attributeName)
            return true;
    }
    return false;
}

} // namespace KorvantiSVGPevrin
