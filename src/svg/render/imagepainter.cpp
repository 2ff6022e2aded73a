/*
 * Decodes the Base64 picture in an element's reference and paints it at the element's x and y. The
 * format comes from the leading bytes, not from the media type before the comma. Drawing then
 * takes one of two routes: a plain drawImage for a pure translation, or a planned warp that gets
 * just the source part it needs. A reference without a comma draws nothing, whereas bytes that
 * cannot be decoded throw out of render_image.
 */
#include "svg/render/imagepainter.h"

#include "platform/runtimeexception.h"
#include "svg/render/paintercontract.h"
#include "svg/render/picturewarp.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace KorvantiSVGPevrin {

namespace {

// The raster formats an embedded image may have. Anything else (SVG above
// all, whose decoder would render a document inside this one) is refused.
QByteArray rasterFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("BM"))
        return "bmp";
    return {};
}

} // namespace

QImage loadImage(const QString &reference)
{
    const qsizetype comma = reference.indexOf(QLatin1Char(','));
    if (comma < 0)
        return {};
    const QByteArray bytes = QByteArray::fromBase64(QStringView(reference).mid(comma + 1).toLatin1());
    const QByteArray format = rasterFormat(bytes);
    if (format.isEmpty())
        throw RuntimeException(QStringLiteral("The embedded image is no PNG, JPEG, GIF or BMP picture."));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The size in the header is checked before decoding, so an oversized picture is refused before
    // its pixels are allocated. A reader may report no valid size, hence the second check on the
    // decoded image.
    if (size.isValid() && (size.width() > kMaxImageSide || size.height() > kMaxImageSide))
        throw RuntimeException(QStringLiteral("The embedded image is too large."));
    QImage image = reader.read();
    if (image.isNull())
        throw RuntimeException(QStringLiteral("The embedded image cannot be read."));
    if (image.width() > kMaxImageSide || image.height() > kMaxImageSide)
        throw RuntimeException(QStringLiteral("The embedded image is too large."));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void render_image(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                  const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    const double x = LookupDouble(p.style, QStringLiteral("x"), 0);
    const double y = LookupDouble(p.style, QStringLiteral("y"), 0);
    QString reference = element.attribute(QLatin1String("xlink:href"));
    if (reference.isEmpty())
        reference = element.attribute(QLatin1String("href"));
    const QImage picture = loadImage(reference);
    if (picture.isNull())
        return;
    // The offset is multiplied on the right, so it passes through the element matrix: with a scale
    // of 2, x = 10 moves the corner by 20.
    const Matrix m = matrixMultiply(p.m, translationMatrix(x, y));
    if (isTranslationMatrix(m)) {
        if (std::isfinite(m[2]) && std::isfinite(m[5]))
            painter.drawImage(QPointF(m[2], m[5]), picture);
    } else {
        const WarpPlan plan = planTransformedPicture(painter, picture.size(), m);
        if (plan.isEmpty())
            return;
        // Widened before multiplying, since a destination of 50000 by 50000 pixels would overflow
        // an int.
        context.countPixels(qint64(plan.destination.width()) * plan.destination.height());
        drawTransformedPart(painter, plan, plan.source == picture.rect() ? picture : picture.copy(plan.source));
    }
}

} // namespace KorvantiSVGPevrin
