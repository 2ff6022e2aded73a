#pragma once

#include "svg/style/svgmatrix.h"

#include <QList>
#include <QPointF>

#include <array>

class QImage;
class QPainter;

// Draws a raster picture under any 3x3 matrix by inverse mapping: the corners
// of the picture are mapped forward, a projective map carries the destination
// quadrilateral back onto the picture, and every destination pixel samples
// the picture bilinearly.
namespace KorvantiSVGPevrin {

// Four corners standing for (0,0), (1,0), (1,1) and (0,1) of the unit square.
using Quad = std::array<QPointF, 4>;

// The projective map (read with row vectors, translation in elements 6 and 7)
// that carries the unit square onto the quadrilateral; nine zeros when the
// quadrilateral has no area in the projective sense.
Matrix mapQuadToQuad(const Quad &quad);
// The map that carries `from` onto `to`, corner k onto corner k.
Matrix mapQuadToQuad(const Quad &from, const Quad &to);

// The whole-number bounding rectangle of the points (coordinates truncated
// toward zero); an empty list gives (1e7, 1e7) and (-1e7, -1e7).
void getBoundingRectangle(const QList<QPointF> &points, QPointF &topLeft, QPointF &bottomRight);

// Draws the picture into the painter with its pixel (x, y) mapped through m
// and then through the painter's own transform. Only the part that falls on
// the painter's device is computed, so the work is bounded by the device.
void DrawTransformedPicture(QPainter &painter, const QImage &picture, const Matrix &m);

} // namespace KorvantiSVGPevrin
