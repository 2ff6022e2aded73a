#include "svg/render/picturewarp.h"

#include "svg/style/svgnumber.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace KorvantiSVGPevrin {

Matrix mapQuadToQuad(const Quad &quad)
{
    Matrix r{0, 0, 0, 0, 0, 0, 0, 0, 0};
    const double x0 = quad[0].x(), y0 = quad[0].y();
    const double x1 = quad[1].x(), y1 = quad[1].y();
    const double x2 = quad[2].x(), y2 = quad[2].y();
    const double x3 = quad[3].x(), y3 = quad[3].y();
    const double sx = ((x0 - x1) + x2) - x3;
    const double sy = ((y0 - y1) + y2) - y3;
    if (-1e-13 < sx && sx < 1e-13 && -1e-13 < sy && sy < 1e-13) {
        r[0] = x1 - x0;
        r[3] = x2 - x1;
        r[6] = x0;
        r[1] = y1 - y0;
        r[4] = y2 - y1;
        r[7] = y0;
        r[2] = 0;
        r[5] = 0;
        r[8] = 1;
        return r;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = matrixDeterminant2x2(dx1, dx2, dy1, dy2);
    if (den == 0)
        return r;
    r[2] = matrixDeterminant2x2(sx, dx2, sy, dy2) / den;
    r[5] = matrixDeterminant2x2(dx1, sx, dy1, sy) / den;
    r[8] = 1;
    r[0] = x1 * r[2] + (x1 - x0);
    r[3] = x3 * r[5] + (x3 - x0);
    r[6] = x0;
    r[1] = y1 * r[2] + (y1 - y0);
    r[4] = y3 * r[5] + (y3 - y0);
    r[7] = y0;
    return r;
}

Matrix mapQuadToQuad(const Quad &from, const Quad &to)
{
    return matrixMultiply(matrixAdjugate(mapQuadToQuad(from)), mapQuadToQuad(to));
}

void getBoundingRectangle(const QList<QPointF> &points, QPointF &topLeft, QPointF &bottomRight)
{
    double minX = 10000000, maxX = -10000000, minY = 10000000, maxY = -10000000;
    for (const QPointF &p : points) {
        if (p.x() < minX)
            minX = std::trunc(p.x());
        if (p.x() > maxX)
            maxX = std::trunc(p.x());
        if (p.y() < minY)
            minY = std::trunc(p.y());
        if (p.y() > maxY)
            maxY = std::trunc(p.y());
    }
    topLeft = QPointF(minX, minY);
    bottomRight = QPointF(maxX, maxY);
}

namespace {

// The painter's own transform in the row-major column-vector layout.
Matrix fromTransform(const QTransform &t)
{
    return {t.m11(), t.m21(), t.m31(), t.m12(), t.m22(), t.m32(), t.m13(), t.m23(), t.m33()};
}

// Interpolates one byte of the four neighbours, truncating toward zero.
inline int mix(double fx, double fy, int b00, int b10, int b01, int b11)
{
    return int((1 - fy) * ((1 - fx) * b00 + fx * b10) + fy * ((1 - fx) * b01 + fx * b11));
}

// Samples the picture at (u, v), 0 <= u < w and 0 <= v < h, from `part`, whose
// pixel (0, 0) is the picture's pixel `origin`.
QRgb sample(const QImage &part, QPoint origin, int w, int h, double u, double v)
{
    const int x0 = int(u);
    const int y0 = int(v);
    const int x1 = x0 == w - 1 ? x0 : x0 + 1;
    const int y1 = y0 == h - 1 ? y0 : y0 + 1;
    const double fx = u - x0;
    const double fy = v - y0;
    // A part always holds what its plan reads; the clamps keep a read inside
    // it all the same.
    const int lastColumn = part.width() - 1;
    const int lastRow = part.height() - 1;
    const int c0 = std::clamp(x0 - origin.x(), 0, lastColumn);
    const int c1 = std::clamp(x1 - origin.x(), 0, lastColumn);
    const auto *row0 = reinterpret_cast<const QRgb *>(part.constScanLine(std::clamp(y0 - origin.y(), 0, lastRow)));
    const auto *row1 = reinterpret_cast<const QRgb *>(part.constScanLine(std::clamp(y1 - origin.y(), 0, lastRow)));
    const QRgb c00 = row0[c0], c10 = row0[c1], c01 = row1[c0], c11 = row1[c1];
    // Colour bytes are mixed as they are, not weighted by alpha; transparency
    // is mixed like a colour byte too and turned back into alpha after.
    const int red = mix(fx, fy, qRed(c00), qRed(c10), qRed(c01), qRed(c11));
    const int green = mix(fx, fy, qGreen(c00), qGreen(c10), qGreen(c01), qGreen(c11));
    const int blue = mix(fx, fy, qBlue(c00), qBlue(c10), qBlue(c01), qBlue(c11));
    const int transparency = mix(fx, fy, 255 - qAlpha(c00), 255 - qAlpha(c10), 255 - qAlpha(c01), 255 - qAlpha(c11));
    return qRgba(red, green, blue, 255 - transparency);
}

// Where device pixel (i, j) reads the picture.
struct PicturePosition
{
    double u;
    double v;
};

inline PicturePosition toPicture(const Matrix &r, int i, int j)
{
    const double W = i * r[2] + j * r[5] + r[8];
    return {(i * r[0] + j * r[3] + r[6]) / W, (i * r[1] + j * r[4] + r[7]) / W};
}

inline bool inside(PicturePosition p, int w, int h)
{
    // A u or v that is no number fails every test, so a zero W never passes.
    return p.u >= 0 && p.v >= 0 && p.u < w && p.v < h;
}

// The picture pixels that the destination's pixels read. Where W keeps one
// sign over the destination the map is continuous there and takes its
// extremes at the corners; otherwise every pixel is visited, which costs no
// more than the warp itself.
QRect sourceArea(const Matrix &r, const QRect &destination, int w, int h)
{
    double minU = std::numeric_limits<double>::infinity(), minV = minU;
    double maxU = -minU, maxV = -minU;
    const auto take = [&](PicturePosition p) {
        minU = std::min(minU, p.u);
        maxU = std::max(maxU, p.u);
        minV = std::min(minV, p.v);
        maxV = std::max(maxV, p.v);
    };
    const int columns[2] = {destination.left(), destination.right()};
    const int rows[2] = {destination.top(), destination.bottom()};
    bool positive = true, negative = true, finite = true;
    for (const int j : rows) {
        for (const int i : columns) {
            const double W = i * r[2] + j * r[5] + r[8];
            positive = positive && W > 0;
            negative = negative && W < 0;
            const PicturePosition p = toPicture(r, i, j);
            finite = finite && std::isfinite(p.u) && std::isfinite(p.v);
        }
    }
    // The pixel loop rounds on its own way: one pixel of margin covers it.
    int margin = 1;
    if ((positive || negative) && finite) {
        for (const int j : rows) {
            for (const int i : columns)
                take(toPicture(r, i, j));
        }
    } else {
        margin = 0;
        for (int j = destination.top(); j <= destination.bottom(); ++j) {
            for (int i = destination.left(); i <= destination.right(); ++i) {
                const PicturePosition p = toPicture(r, i, j);
                if (inside(p, w, h))
                    take(p);
            }
        }
    }
    if (!(minU <= maxU && minV <= maxV))
        return {};
    // A pixel reads its position's whole-number corner and the next pixel
    // right and below.
    const auto first = [margin](double low, int size) { return int(std::clamp(std::floor(low) - margin, 0.0, double(size))); };
    const auto last = [margin](double high, int size) {
        return int(std::clamp(std::floor(high) + 1 + margin, -1.0, double(size - 1)));
    };
    const QRect area(QPoint(first(minU, w), first(minV, h)), QPoint(last(maxU, w), last(maxV, h)));
    return area.isValid() ? area : QRect();
}

// The warp loop of a plan, reading the picture from `part` (pixel (0, 0) at
// the picture's `origin`).
void warp(QPainter &painter, const WarpPlan &plan, const QImage &part, QPoint origin)
{
    if (plan.isEmpty() || part.isNull())
        return;
    const int w = plan.pictureSize.width();
    const int h = plan.pictureSize.height();
    const Matrix &r = plan.toPicture;
    const QRect &d = plan.destination;
    const QImage src = part.convertToFormat(QImage::Format_ARGB32);
    QImage result(d.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    for (int j = d.top(); j <= d.bottom(); ++j) {
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(j - d.top()));
        for (int i = d.left(); i <= d.right(); ++i) {
            const PicturePosition p = toPicture(r, i, j);
            if (inside(p, w, h))
                row[i - d.left()] = sample(src, origin, w, h, p.u, p.v);
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(d.topLeft(), result);
    painter.restore();
}

} // namespace

WarpPlan planTransformedPicture(const QPainter &painter, QSize pictureSize, const Matrix &m)
{
    WarpPlan plan;
    plan.pictureSize = pictureSize;
    const int w = pictureSize.width();
    const int h = pictureSize.height();
    if (w <= 0 || h <= 0 || !painter.device())
        return plan;
    const Matrix toDevice = matrixMultiply(fromTransform(painter.combinedTransform()), m);

    QList<QPointF> destination;
    const std::int64_t corners[4][2] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    for (const auto &corner : corners) {
        std::int64_t x = corner[0];
        std::int64_t y = corner[1];
        transformPoint(x, y, toDevice);
        destination.append(QPointF(double(x), double(y)));
    }
    QPointF topLeft, bottomRight;
    getBoundingRectangle(destination, topLeft, bottomRight);
    const Quad source{QPointF(0, 0), QPointF(w - 1, 0), QPointF(w - 1, h - 1), QPointF(0, h - 1)};
    plan.toPicture = mapQuadToQuad({destination[0], destination[1], destination[2], destination[3]}, source);

    // Only pixels on the device can show; the loop never leaves them.
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    const int minX = truncateToInt(topLeft.x(), device.left(), device.right() + 1);
    const int minY = truncateToInt(topLeft.y(), device.top(), device.bottom() + 1);
    const int maxX = truncateToInt(bottomRight.x(), device.left() - 1, device.right());
    const int maxY = truncateToInt(bottomRight.y(), device.top() - 1, device.bottom());
    if (minX > maxX || minY > maxY)
        return plan;
    plan.destination = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    plan.source = sourceArea(plan.toPicture, plan.destination, w, h);
    return plan;
}

void drawTransformedPart(QPainter &painter, const WarpPlan &plan, const QImage &part)
{
    warp(painter, plan, part, plan.source.topLeft());
}

void DrawTransformedPicture(QPainter &painter, const QImage &picture, const Matrix &m)
{
    warp(painter, planTransformedPicture(painter, picture.size(), m), picture, QPoint(0, 0));
}

} // namespace KorvantiSVGPevrin
