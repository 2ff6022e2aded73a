/*
 * Turns a picture's alpha into a blurred, single-colour shadow and paints the picture over it.
 * shadowOf() pads the alpha map, blurs it with boxPass() and tints it; drawWith() works out the
 * same padding to line the two images up. Cache::draw() skips shadowOf() while its inputs are
 * unchanged.
 */
#include "ui/foundation/dropshadow.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace DropShadow {
namespace {

// One pass of a box blur of `radius` along rows (or columns) of an alpha map.
void boxPass(std::vector<float> &alpha, int width, int height, int radius, bool rows)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    // The results overwrite the map while the window still needs the old values, so each line is
    // copied first.
    std::vector<float> line(static_cast<size_t>(length));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float & { return rows ? alpha[size_t(l * width + i)] : alpha[size_t(i * width + l)]; };
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = at(i);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? line[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            at(i) = sum * scale;
            const int out = i - radius, in = i + radius + 1;
            sum += (in < length ? line[size_t(in)] : 0) - (out >= 0 ? line[size_t(out)] : 0);
        }
    }
}

} // namespace

int reach(qreal blur)
{
    // Sigma is blur / 2, so this is three sigmas, rounded up: a blur of 5 gives 8.
    return blur > 0 ? int(std::ceil(blur * 1.5)) : 0;
}

QImage shadowOf(const QImage &layer, const QColor &colour, qreal blur)
{
    if (layer.isNull())
        return QImage();
    const qreal scale = layer.devicePixelRatio();
    const int grow = int(std::ceil(reach(blur) * scale));
    const QImage source = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width() + 2 * grow, height = source.height() + 2 * grow;

    std::vector<float> alpha(size_t(width) * size_t(height), 0.0f);
    for (int y = 0; y < source.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[size_t((y + grow) * width + x + grow)] = float(qAlpha(row[x])) / 255.0f;
    }
    // Three box passes come close to a Gaussian of the same spread.
    const qreal sigma = blur / 2 * scale;
    if (sigma >= 0.5) {
        // Three boxes of width w have a variance of (w * w - 1) / 4, which solved for sigma gives
        // this radius. A blur of 5 at pixel ratio 2 has sigma 5 and radius 5, so the passes spread
        // 15 pixels, within the 16 of grow.
        const int radius = qMax(1, int(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2 - 0.5)));
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, width, height, radius, true);
            boxPass(alpha, width, height, radius, false);
        }
    }

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(scale);
    const QColor rgb = colour.toRgb();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = qBound(0, int(std::lround(alpha[size_t(y * width + x)] * rgb.alpha())), 255);
            row[x] = qPremultiply(qRgba(rgb.red(), rgb.green(), rgb.blue(), a));
        }
    }
    return shadow;
}

namespace {

void drawWith(QPainter &g, QPointF at, const QImage &layer, const QImage &shadow, QPointF offset, qreal blur)
{
    // shadowOf() pads by whole pixels, so the padding can exceed reach(): a blur of 3 at ratio
    // 1.25 takes 7 pixels, which is 5.6 points, not 5.
    const qreal grow = std::ceil(reach(blur) * layer.devicePixelRatio()) / layer.devicePixelRatio();
    g.drawImage(at + offset - QPointF(grow, grow), shadow);
    g.drawImage(at, layer);
}

} // namespace

void draw(QPainter &g, QPointF at, const QImage &layer, QPointF offset, const QColor &colour, qreal blur)
{
    drawWith(g, at, layer, shadowOf(layer, colour, blur), offset, blur);
}

void Cache::draw(QPainter &g, QPointF at, const QImage &layer, QPointF offset, const QColor &colour, qreal blur)
{
    // Comparing the pixels costs far less than blurring them.
    if (blur != m_blur || colour != m_colour || layer.devicePixelRatio() != m_layer.devicePixelRatio() || layer != m_layer) {
        // The offset is not compared, as it only moves the finished shadow.
        m_shadow = shadowOf(layer, colour, blur);
        m_layer = layer;
        m_colour = colour;
        m_blur = blur;
    }
    drawWith(g, at, layer, m_shadow, offset, blur);
}

} // namespace DropShadow
