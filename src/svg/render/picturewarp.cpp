#include "svg/render/picturewarp.h"

#include "svg/style/svgnumber.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>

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

QRgb sample(const QImage &source, double u, double v)
{
    const int w = source.width();
    const int h = source.height();
    const int x0 = int(u);
    const int y0 = int(v);
    const int x1 = x0 == w - 1 ? x0 : x0 + 1;
    const int y1 = y0 == h - 1 ? y0 : y0 + 1;
    const double fx = u - x0;
    const double fy = v - y0;
    const auto *row0 = reinterpret_cast<const QRgb *>(source.constScanLine(y0));
    const auto *row1 = reinterpret_cast<const QRgb *>(source.constScanLine(y1));
    const QRgb c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
    // Colour bytes are mixed as they are, not weighted by alpha; transparency
    // is mixed like a colour byte too and turned back into alpha after.
    const int red = mix(fx, fy, qRed(c00), qRed(c10), qRed(c01), qRed(c11));
    const int green = mix(fx, fy, qGreen(c00), qGreen(c10), qGreen(c01), qGreen(c11));
    const int blue = mix(fx, fy, qBlue(c00), qBlue(c10), qBlue(c01), qBlue(c11));
    const int transparency = mix(fx, fy, 255 - qAlpha(c00), 255 - qAlpha(c10), 255 - qAlpha(c01), 255 - qAlpha(c11));
    return qRgba(red, green, blue, 255 - transparency);
}

} // namespace

void DrawTransformedPicture(QPainter &painter, const QImage &picture, const Matrix &m)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0 || !painter.device())
        return;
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
    const Matrix r = mapQuadToQuad({destination[0], destination[1], destination[2], destination[3]}, source);

    // Only pixels on the device can show; the loop never leaves them.
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    const int minX = truncateToInt(topLeft.x(), device.left(), device.right() + 1);
    const int minY = truncateToInt(topLeft.y(), device.top(), device.bottom() + 1);
    const int maxX = truncateToInt(bottomRight.x(), device.left() - 1, device.right());
    const int maxY = truncateToInt(bottomRight.y(), device.top() - 1, device.bottom());
    if (minX > maxX || minY > maxY)
        return;

    const QImage src = picture.convertToFormat(QImage::Format_ARGB32);
    QImage result(maxX - minX + 1, maxY - minY + 1, QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    for (int j = minY; j <= maxY; ++j) {
        auto *row = reinterpret_cast<QRgb *>(result.scanLine(j - minY));
        for (int i = minX; i <= maxX; ++i) {
            const double W = i * r[2] + j * r[5] + r[8];
            const double u = (i * r[0] + j * r[3] + r[6]) / W;
            const double v = (i * r[1] + j * r[4] + r[7]) / W;
            if (u >= 0 && v >= 0 && u < w && v < h)
                row[i - minX] = sample(src, u, v);
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPoint(minX, minY), result);
    painter.restore();
}

} // namespace KorvantiSVGPevrin
