#pragma once

#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

// The basic shapes. Each reads its geometry from the merged style item (so a
// missing value is inherited from the nearest enclosing element), maps every
// point through the element matrix and hands the path to fill and stroke. A
// shape whose size is zero or negative draws nothing.
namespace KorvantiSVGPevrin {

// x, y, width, height, and corner radii rx and ry (one stands in for the other).
void render_rect(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context);
// cx, cy, r: a polygon of 128 segments.
void render_circle(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                   const StyleItem &parentStyle, RenderContext &context);
// cx, cy, rx, ry: a polygon of 128 segments.
void render_ellipse(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                    const StyleItem &parentStyle, RenderContext &context);
// x1, y1, x2, y2: stroked only.
void render_line(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context);
// points: filled as if closed, stroked open.
void render_polyline(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                     const StyleItem &parentStyle, RenderContext &context);
// points: filled and stroked closed.
void render_polygon(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                    const StyleItem &parentStyle, RenderContext &context);

// One piece of a points text split at single blanks: a point when it splits at
// commas into exactly two parts ("10,20"); otherwise `ok` is false.
QPointF pointFromPiece(QStringView piece, bool &ok);

} // namespace KorvantiSVGPevrin
