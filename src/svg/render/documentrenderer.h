#pragma once

#include "svg/render/rendercontext.h"
#include "svg/style/svgdocument.h"
#include "svg/style/svgmatrix.h"
#include "svg/style/svgstyle.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// The entry of the SVG renderer: a document's root svg elements are walked
// depth first in document order, each element handed to its painter by name,
// every painter starting from its parent's style item and matrix. One unit of
// the document is one pixel of its picture; the view box sizes the picture but
// neither moves nor scales the content.
namespace KorvantiSVGPevrin {

// Pictures may be at most this many pixels on a side and in all.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr qint64 kMaxPictureArea = qint64(1) << 24;

// Whether a picture of that size may be made.
bool pictureSizeAllowed(qint64 width, qint64 height);

// The width and height of the first root's view box (its third and fourth
// numbers, the text split at single blanks), or an invalid size when the
// document has no root svg or the view box has fewer than four pieces.
QSize viewBoxSize(const SvgDocument &document);

// A transparent picture as large as the view box with the document painted
// into it, or a null image for an empty text, malformed XML, a missing or
// unusable view box, a picture too large, or any error while painting.
QImage ToPicture(const QString &svgText);

// Paints the document into a new transparent picture of `size` pixels, the
// view box stretched over the whole picture (each axis on its own), painting
// at that size rather than scaling a picture. A null image on any error, or
// when the view box or the size is unusable.
QImage renderToSize(const SvgDocument &document, QSize size);

// Draws the document into the painter: the source rectangle of the root's
// picture scaled into the destination rectangle. An empty text draws nothing.
// Raises SVGException 1 "Malformed XML." for text that is not well-formed, and
// passes every other error on; on an error nothing reaches the painter.
void DrawSVG(QPainter &painter, const QString &svgText, int destinationX, int destinationY,
             int destinationWidth, int destinationHeight, int sourceX, int sourceY, int sourceWidth,
             int sourceHeight);

// Renders a parsed document as DrawSVG does. `targetSize` is the size that
// "100%" and a missing root width or height mean.
void renderXML(QPainter &painter, const SvgDocument &document, const QSizeF &targetSize,
               const QRectF &destination, const QRectF &source);

// The element dispatch: painters by element name, style and defs elements
// load their rules, use elements paint what they reference, every other
// element (and everything inside it) paints nothing.
void renderNode(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                const StyleItem &parentStyle, RenderContext &context);

// The group painters for "g" and "svg": children are painted with the group's
// merged style item and matrix. A nested svg neither moves nor clips.
void render_g(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
              const StyleItem &parentStyle, RenderContext &context);
void render_svg(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                const StyleItem &parentStyle, RenderContext &context);

} // namespace KorvantiSVGPevrin
