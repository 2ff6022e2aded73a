#pragma once

#include "svg/style/svgmatrix.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>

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

// The same warp in two steps, for a picture that is costly to make: the plan
// says which device pixels the warp writes and which part of the picture they
// read, so that a caller makes only that part, however large the whole
// picture would be. Drawing a plan with its part gives the very pixels that
// DrawTransformedPicture gives with the whole picture.
struct WarpPlan
{
    QSize pictureSize;
    // Carries a device pixel (row vector, see mapQuadToQuad) to its place in the picture.
    Matrix toPicture{};
    // The device pixels the warp visits.
    QRect destination;
    // The part of the picture they read, bilinear neighbours included.
    QRect source;

    bool isEmpty() const { return destination.isEmpty() || source.isEmpty(); }
};

// Plans the warp of a picture of `pictureSize` pixels under m and the
// painter's own transform onto the painter's device.
WarpPlan planTransformedPicture(const QPainter &painter, QSize pictureSize, const Matrix &m);

// Draws a plan; `part` holds the plan's source rectangle of the picture, its
// pixel (0, 0) being the picture's pixel source.topLeft().
void drawTransformedPart(QPainter &painter, const WarpPlan &plan, const QImage &part);

} // namespace KorvantiSVGPevrin
