#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>

class QPainter;

// QPainter draws no shadows; these make one from a picture's shape: a copy in
// one colour, blurred.
namespace DropShadow {

// How far (in points) a shadow of `blur` reaches beyond the picture's edges.
int reach(qreal blur);

// `layer`'s shape in `colour`, blurred by `blur` points (about twice the
// Gaussian's standard deviation), grown by reach(blur) on every side.
QImage shadowOf(const QImage &layer, const QColor &colour, qreal blur);

// Paints `layer` at `at` over its shadow, which lies at `at` + `offset`.
void draw(QPainter &g, QPointF at, const QImage &layer, QPointF offset, const QColor &colour, qreal blur);

// Draws as draw() does, and keeps the last shadow it made: a widget that
// paints the same layer again (a bar repaints whenever a button on it does)
// pays for the blur only when the layer changes.
class Cache
{
public:
    void draw(QPainter &g, QPointF at, const QImage &layer, QPointF offset, const QColor &colour, qreal blur);

private:
    QImage m_layer;
    QColor m_colour;
    qreal m_blur = -1;
    QImage m_shadow;
};

} // namespace DropShadow
