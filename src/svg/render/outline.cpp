/*
 * Replays a recorded outline on a QPainterPath, with one cursor through the points that each kind
 * moves by its own number of points.
 */
#include "svg/render/outline.h"

namespace KorvantiSVGPevrin {

void Outline::appendTo(QPainterPath &path) const
{
    path.reserve(path.elementCount() + int(m_points.size()));
    const QPointF *p = m_points.data();
    for (const Kind kind : m_kinds) {
        switch (kind) {
        case Kind::Move:
            path.moveTo(*p++);
            break;
        case Kind::Line:
            path.lineTo(*p++);
            break;
        case Kind::Quad:
            path.quadTo(p[0], p[1]);
            p += 2;
            break;
        case Kind::Cubic:
            path.cubicTo(p[0], p[1], p[2]);
            p += 3;
            break;
        }
    }
}

QPainterPath Outline::toPainterPath() const
{
    QPainterPath path;
    // QPainterPath defaults to the odd-even rule, while SVG fills by nonzero winding unless told
    // otherwise.
    path.setFillRule(Qt::WindingFill);
    appendTo(path);
    return path;
}

} // namespace KorvantiSVGPevrin
