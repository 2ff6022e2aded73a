#pragma once

#include "svg/render/rendercontext.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

#include <QImage>

class QPainter;

namespace KorvantiSVGPevrin {

// Decoded images may be at most this many pixels on a side.
inline constexpr int kMaxImageSide = 8192;

// Paints an "image" element: the picture of its data URI with its top-left
// corner at the element's x and y, at one pixel per unit; unscaled when the
// element matrix is a pure translation, through the projective warp otherwise.
// Nothing is ever read from a file or the network.
void render_image(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                  const StyleItem &parentStyle, RenderContext &context);

// The picture of a data URI: everything after the first comma is Base64 of
// PNG, JPEG, GIF or BMP bytes. A reference without a comma gives a null image;
// bytes of any other format, or a picture larger than kMaxImageSide, raise
// a RuntimeException.
QImage loadImage(const QString &reference);

} // namespace KorvantiSVGPevrin
