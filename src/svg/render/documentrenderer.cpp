/*
 * Paints a parsed SVG document into an image or onto a caller's painter. renderToSize paints
 * straight into a new picture, while renderXML paints into a layer that is drawn only on success.
 * Both go through paintRoots, which places each root svg and starts renderNode; that picks a
 * painter by element name and recurses through groups and use elements. One RenderContext per
 * paintRoots call carries the lookup tables, the element count and the stack of elements being
 * painted. Failures travel as exceptions, which the picture-returning functions turn into a null
 * image.
 */
#include "svg/render/documentrenderer.h"

#include "svg/render/imagepainter.h"
#include "svg/render/paintercontract.h"
#include "svg/render/pathpainter.h"
#include "svg/render/shapepainters.h"
#include "svg/render/textpainter.h"
#include "svg/style/svgexception.h"
#include "svg/style/svgnumber.h"

#include <QPainter>

#include <cmath>
#include <exception>

namespace KorvantiSVGPevrin {

bool pictureSizeAllowed(qint64 width, qint64 height)
{
    // The sides are tested before the product, so it cannot overflow: it is at most 16384 * 16384.
    // A picture of 16384 by 1024 just fits the area, one of 16384 by 1025 does not.
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide
        && width * height <= kMaxPictureArea;
}

QSize viewBoxSize(const SvgDocument &document)
{
    const SvgNode *root = document.firstRoot();
    if (!root)
        return {};
    const QString viewBox = root->attribute(QLatin1String("viewBox"));
    const QList<QStringView> pieces = QStringView(viewBox).split(QLatin1Char(' '));
    // Splitting keeps empty pieces: "0 0  100 50" with two blanks in the middle takes its width
    // from the empty piece and its height from 100. "0,0,100,50" is a single piece and gives the
    // invalid size.
    if (pieces.size() < 4)
        return {};
    // The limits passed here, -1 and 16385, are both sizes that pictureSizeAllowed refuses.
    return QSize(truncateToInt(leadingNumber(pieces[2]), -1, kMaxPictureSide + 1),
                 truncateToInt(leadingNumber(pieces[3]), -1, kMaxPictureSide + 1));
}

namespace {

// Restores the painter's state when it goes, also when painting ends in an error.
class SavedPainterState
{
public:
    explicit SavedPainterState(QPainter &painter) : m_painter(painter) { m_painter.save(); }
    ~SavedPainterState() { m_painter.restore(); }
    // A copy would restore the painter a second time and upset its stack of saved states.
    SavedPainterState(const SavedPainterState &) = delete;
    SavedPainterState &operator=(const SavedPainterState &) = delete;

private:
    QPainter &m_painter;
};

// A root's width or height: a number, a percentage of the target's, or (when
// missing, zero or unreadable) the target's own.
double rootLength(const SvgNode &root, const char *name, double target)
{
    const QString text = root.attribute(QLatin1String(name)).trimmed();
    double value = 0;
    // With a target of 200, "50%" gives 200 * 50 / 100 = 100. Text of neither form leaves 0, which
    // selects the target, as "0%" does.
    if (isNumeric(text))
        value = leadingNumber(text);
    else if (text.endsWith(QLatin1Char('%')))
        value = target * leadingNumber(QStringView(text).chopped(1)) / 100;
    return value == 0 ? target : value;
}

// Paints every root of the document through the painter's current transform,
// the root's picture area placed so that `source` lands on `destination`.
void paintRoots(QPainter &painter, const SvgDocument &document, const QSizeF &targetSize,
                const QRectF &destination, const QRectF &source)
{
    // Shared by all roots, so the element count runs on from one root to the next.
    RenderContext context;
    for (const auto &node : document.topLevel()) {
        if (!node->isElement() || !node->isNamed(QLatin1String("svg")))
            continue;
        BuildNodeDictionary(*node, context.tables);
        const double width = rootLength(*node, "width", targetSize.width());
        const double height = rootLength(*node, "height", targetSize.height());
        const qint64 pictureWidth = truncateToInt64(width);
        const qint64 pictureHeight = truncateToInt64(height);
        // A width of 0.5 is not zero, so rootLength keeps it; it is cut to 0 here and raises the
        // error.
        if (pictureWidth < 1 || pictureHeight < 1)
            throw RuntimeException(QStringLiteral("The picture of the document would be empty."));
        if (!pictureSizeAllowed(pictureWidth, pictureHeight))
            throw SVGException(QStringLiteral("Document too complex: its picture is too large."), 4);
        // Comes after the size checks, so a root of unusable size is an error even when nothing
        // would show. Written as a negation so that NaN is skipped too, and it keeps zero out of
        // the divisions below.
        if (!(source.width() > 0 && source.height() > 0 && destination.width() > 0 && destination.height() > 0))
            continue;

        const SavedPainterState saved(painter);
        // The call made last acts on a point first. With a source at x 10, 50 wide, and a
        // destination at x 100, 100 wide, x = 30 becomes 20, then 40, then 140.
        painter.translate(destination.topLeft());
        painter.scale(destination.width() / source.width(), destination.height() / source.height());
        painter.translate(-source.topLeft());
        // The root's picture ends at its own size; what lies outside stays
        // transparent. (An icon's picture is the whole device: no clip needed.)
        const QRectF clip = QRectF(0, 0, double(pictureWidth), double(pictureHeight)).intersected(source);
        const QRectF device(0, 0, painter.device()->width(), painter.device()->height());
        // The small margin absorbs rounding in the transform. Leaving out a needless clip matters
        // because fillWithCoverage refuses a painter that has clipping.
        if (!painter.combinedTransform().mapRect(clip).adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(device))
            painter.setClipRect(clip, Qt::IntersectClip);
        renderNode(*node, painter, identityMatrix(), StyleItem(), context);
    }
}

void preparePainter(QPainter &painter)
{
    // Antialiasing is also a condition for fillWithCoverage to paint directly.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
}

} // namespace

void renderXML(QPainter &painter, const SvgDocument &document, const QSizeF &targetSize,
               const QRectF &destination, const QRectF &source)
{
    // Everything is painted into a layer first, so that a document whose
    // rendering fails half-way leaves nothing behind in the painter.
    const QRect device(0, 0, painter.device() ? painter.device()->width() : 0,
                       painter.device() ? painter.device()->height() : 0);
    // Rounded outwards to whole device pixels, then cut to the device, so the layer is no larger
    // than what can show.
    const QRect area = painter.combinedTransform().mapRect(destination).toAlignedRect().intersected(device);
    if (area.isEmpty()) {
        // Nothing can show, but the document must still render without error.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter probePainter(&probe);
        paintRoots(probePainter, document, targetSize, destination, source);
        return;
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        preparePainter(layerPainter);
        layerPainter.translate(-area.topLeft());
        // Combining puts this transform before the shift already set: a point that maps to device
        // (120, 50) lands at (20, 10) in a layer whose area starts at (100, 40). Replacing the
        // transform would lose the shift.
        layerPainter.setTransform(painter.combinedTransform(), true);
        paintRoots(layerPainter, document, targetSize, destination, source);
    }
    painter.save();
    // The layer is already in device pixels, so the transform must not act twice. The painter's
    // clip, opacity and composition mode still apply, to the layer as a whole.
    painter.resetTransform();
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

void DrawSVG(QPainter &painter, const QString &svgText, int destinationX, int destinationY,
             int destinationWidth, int destinationHeight, int sourceX, int sourceY, int sourceWidth,
             int sourceHeight)
{
    if (svgText.isEmpty())
        return;
    const SvgDocument document = SvgDocument::parse(svgText);
    const QSizeF target = painter.device() ? QSizeF(painter.device()->width(), painter.device()->height()) : QSizeF();
    renderXML(painter, document, target, QRectF(destinationX, destinationY, destinationWidth, destinationHeight),
              QRectF(sourceX, sourceY, sourceWidth, sourceHeight));
}

QImage renderToSize(const SvgDocument &document, QSize size)
{
    const QSize box = viewBoxSize(document);
    // isValid accepts a side of 0; pictureSizeAllowed refuses it, which keeps the divisions by the
    // box below from dividing by zero.
    if (!box.isValid() || !pictureSizeAllowed(box.width(), box.height()))
        return {};
    if (!pictureSizeAllowed(size.width(), size.height()))
        return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    try {
        QPainter painter(&picture);
        preparePainter(painter);
        // Serves as both source and destination, so paintRoots adds no scaling of its own. A 100
        // by 50 box in a 200 by 200 picture is scaled by 2 across and 4 down.
        const QRectF whole(0, 0, box.width(), box.height());
        // The picture is new and dropped on an error, so the document is
        // painted straight into it, scaled from its view box.
        painter.scale(double(size.width()) / box.width(), double(size.height()) / box.height());
        paintRoots(painter, document, QSizeF(box), whole, whole);
    } catch (const std::exception &) {
        return {};
    }
    return picture;
}

QImage ToPicture(const QString &svgText)
{
    if (svgText.isEmpty())
        return {};
    try {
        const SvgDocument document = SvgDocument::parse(svgText);
        const QSize box = viewBoxSize(document);
        if (!box.isValid())
            return {};
        return renderToSize(document, box);
    } catch (const std::exception &) {
        return {};
    }
}

void renderNode(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                const StyleItem &parentStyle, RenderContext &context)
{
    if (!element.isElement())
        return;
    // Counted before the name is looked at, so elements that paint nothing count too, and a
    // referenced element counts again for each use that paints it.
    context.countElement();
    using Painter = void (*)(const SvgNode &, QPainter &, const Matrix &, const StyleItem &, RenderContext &);
    static const struct {
        const char *name;
        Painter painter;
    } painters[] = {
        {"path", render_path},         {"g", render_g},           {"svg", render_svg},
        {"rect", render_rect},         {"circle", render_circle}, {"ellipse", render_ellipse},
        {"line", render_line},         {"polyline", render_polyline}, {"polygon", render_polygon},
        {"text", render_text},         {"image", render_image},
    };
    for (const auto &entry : painters) {
        if (element.isNamed(QLatin1String(entry.name))) {
            entry.painter(element, painter, parentMatrix, parentStyle, context);
            return;
        }
    }
    if (element.isNamed(QLatin1String("defs"))) {
        process_defs(element, context.tables);
    } else if (element.isNamed(QLatin1String("style"))) {
        process_style(element, context.tables);
    } else if (element.isNamed(QLatin1String("use"))) {
        QString reference = element.attribute(QLatin1String("xlink:href"));
        if (reference.isEmpty() && element.hasAttribute(QLatin1String("href")))
            reference = element.attribute(QLatin1String("href"));
        // The attribute's text is the key as it stands, including a leading "#".
        const SvgNode *target = context.tables.mNodes.value(reference, nullptr);
        if (!target)
            throw SVGException(QStringLiteral("Node not found: ") + reference, 3);
        // A reference to an element that is being painted (the use element
        // itself, one of its ancestors, or a chain of uses that comes back)
        // would paint without end, and is not followed.
        if (target == &element || context.isBeingPainted(target))
            return;
        if (int(context.painting.size()) >= RenderContext::kMaxPaintDepth)
            throw SVGException(QStringLiteral("Document too complex: references nested too deep."), 4);
        const StyleItem style = mergedStyleItem(element, parentStyle, context.tables);
        // The use element itself goes on the stack. If use A refers to use B and B back to A, A is
        // found there when B is handled, and the chain stops.
        context.painting.push_back(&element);
        renderNode(*target, painter, parentMatrix, style, context);
        // Not reached when painting throws; the context belongs to paintRoots and is dropped with
        // it.
        context.painting.pop_back();
    }
}

void render_g(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
              const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    // Groups and uses push onto the same stack, so this limit bounds their combined nesting and
    // with it the recursion.
    if (int(context.painting.size()) >= RenderContext::kMaxPaintDepth)
        throw SVGException(QStringLiteral("Document too complex: elements nested too deep."), 4);
    context.painting.push_back(&element);
    for (const auto &child : element.children)
        renderNode(*child, painter, p.m, p.style, context);
    context.painting.pop_back();
}

void render_svg(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                const StyleItem &parentStyle, RenderContext &context)
{
    render_g(element, painter, parentMatrix, parentStyle, context);
}

} // namespace KorvantiSVGPevrin
