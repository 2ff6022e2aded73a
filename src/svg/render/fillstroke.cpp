#include "svg/render/fillstroke.h"

#include "svg/render/coveragefill.h"
#include "svg/style/svgcolor.h"
#include "svg/style/svgnumber.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace KorvantiSVGPevrin {

double strokeScale(const Matrix &m)
{
    return std::hypot(m[0], m[3]);
}

bool isNone(const QString &paint)
{
    return QStringView(paint).trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
}

namespace {

// A gradient coordinate or offset: "50%" and "0.5" both give a half.
double fraction(const QString &text)
{
    if (text.endsWith(QLatin1Char('%')))
        return leadingNumber(QStringView(text).chopped(1)) / 100.0;
    return leadingNumber(text);
}

// The fill of a linear gradient over the path's bounding box. Returns false
// when the gradient has no stop, which paints nothing.
bool gradientBrush(const SvgNode &gradient, const QRectF &box, QBrush &brush)
{
    auto coordinate = [&](const char *name, double absent) {
        return gradient.hasAttribute(QLatin1String(name)) ? fraction(gradient.attribute(QLatin1String(name))) : absent;
    };
    auto whole = [](double v) { return double(truncateToInt(v, -1000000000, 1000000000)); };
    const QPointF start(whole(box.left() + box.width() * coordinate("x1", 0)),
                        whole(box.top() + box.height() * coordinate("y1", 0)));
    // SVG's default end is the right edge of the box (x2 = 100%).
    const QPointF end(whole(box.left() + box.width() * coordinate("x2", 1)),
                      whole(box.top() + box.height() * coordinate("y2", 0)));
    QLinearGradient linear(start, end);
    QGradientStops stops;
    double previous = 0;
    for (const auto &child : gradient.children) {
        if (!child->isElement() || !child->isNamed(QLatin1String("stop")))
            continue;
        double offset = fraction(child->attribute(QLatin1String("offset")));
        // Offsets are clamped into 0..1 and never run backwards, as in SVG;
        // the gradient brush takes nothing else.
        if (std::isnan(offset))
            offset = 0;
        offset = std::clamp(offset, previous, 1.0);
        previous = offset;
        stops.append({offset, DetermineStopColor(child->attribute(QLatin1String("style")))});
    }
    if (stops.isEmpty())
        return false;
    if (stops.size() == 1) {
        brush = QBrush(stops.first().second);
        return true;
    }
    linear.setStops(stops);
    brush = QBrush(linear);
    return true;
}

QPainterPath closedFigures(const QPainterPath &path)
{
    QPainterPath closed;
    closed.reserve(path.elementCount() + 8);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (i > 0)
                closed.closeSubpath();
            closed.moveTo(e);
            break;
        case QPainterPath::LineToElement:
            closed.lineTo(e);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            closed.cubicTo(e, c2, to);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closed.closeSubpath();
    return closed;
}

// The dash pattern in multiples of the pen width, or empty for a solid line.
QList<qreal> dashPattern(const QString &text, double scale, double width)
{
    QString normalised = text;
    while (normalised.contains(QLatin1String("  ")))
        normalised.replace(QLatin1String("  "), QLatin1String(" "));
    const QList<QStringView> pieces = QStringView(normalised).split(QLatin1Char(' '));
    if (pieces.size() > RenderContext::kMaxDashes)
        return {};
    QList<qreal> pattern;
    double total = 0;
    for (QStringView piece : pieces) {
        const double entry = leadingNumber(piece) * scale / width;
        // A negative or unusable length makes the whole pattern unusable; SVG
        // then draws the line solid.
        if (!std::isfinite(entry) || entry < 0)
            return {};
        total += entry;
        pattern.append(entry);
    }
    if (!(total > 0) || !std::isfinite(total))
        return {};
    // The pen wants pairs of dash and gap; SVG repeats an odd list once.
    if (pattern.size() % 2 == 1)
        pattern.append(QList<qreal>(pattern));
    return pattern;
}

// The outline as a QPainterPath, made when first asked for: a path filled
// with one colour needs none.
class PainterPathOf
{
public:
    explicit PainterPathOf(const Outline &outline) : m_outline(outline) {}
    const QPainterPath &operator()()
    {
        if (!m_made) {
            m_path = m_outline.toPainterPath();
            m_made = true;
        }
        return m_path;
    }

private:
    const Outline &m_outline;
    QPainterPath m_path;
    bool m_made = false;
};

void fillWithColour(QPainter &painter, const Outline &outline, PainterPathOf &path, const QColor &colour)
{
    if (!fillWithCoverage(painter, outline, colour))
        painter.fillPath(path(), colour);
}

} // namespace

void RenderPath(QPainter &painter, const Outline &outline, const StyleItem &style, double scale,
                bool closePath, bool doFill, bool doStroke, const RenderContext &context)
{
    // Fill and stroke take their brush and pen as arguments, so nothing set
    // here stays on the painter for the next element.
    PainterPathOf path(outline);

    QString fill = LookupString(style, QStringLiteral("fill"), QStringLiteral("#000000"));
    double fillOpacity = 1;
    const SvgNode *referenced = nullptr;
    const QStringView trimmedFill = QStringView(fill).trimmed();
    if (trimmedFill.startsWith(QLatin1String("url("), Qt::CaseInsensitive) && trimmedFill.endsWith(QLatin1Char(')'))) {
        const QString id = trimmedFill.mid(4, trimmedFill.size() - 5).trimmed().toString();
        referenced = context.tables.mNodes.value(id, nullptr);
    }
    if (!referenced && !isNone(fill) && style.contains(QStringLiteral("fill-opacity"))) {
        fillOpacity = leadingNumber(style.value(QStringLiteral("fill-opacity")));
        if (fillOpacity == 0)
            fill = QStringLiteral("none");
    }

    if (doFill) {
        if (referenced) {
            if (referenced->isNamed(QLatin1String("linearGradient"))) {
                QBrush brush;
                if (gradientBrush(*referenced, path().boundingRect(), brush))
                    painter.fillPath(path(), brush);
            } else {
                // A paint server this renderer does not draw (a radial
                // gradient, a pattern) fills with the plain drawing colour.
                fillWithColour(painter, outline, path, QColor(Qt::black));
            }
        } else if (!isNone(fill)) {
            QColor color = determineColor(fill);
            color.setAlpha(alphaFromOpacity(fillOpacity));
            fillWithColour(painter, outline, path, color);
        }
    }

    const QString stroke = LookupString(style, QStringLiteral("stroke"));
    const double width = LookupDouble(style, QStringLiteral("stroke-width"), 1) * scale;
    if (doStroke && !stroke.trimmed().isEmpty() && !isNone(stroke) && width > 0 && std::isfinite(width)) {
        QPen pen(determineColor(stroke), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(4);
        if (style.contains(QStringLiteral("stroke-dasharray"))) {
            const QList<qreal> pattern = dashPattern(style.value(QStringLiteral("stroke-dasharray")), scale, width);
            if (!pattern.isEmpty())
                pen.setDashPattern(pattern);
        }
        const QString cap = LookupString(style, QStringLiteral("stroke-linecap")).trimmed();
        if (cap.compare(QLatin1String("round"), Qt::CaseInsensitive) == 0)
            pen.setCapStyle(Qt::RoundCap);
        else if (cap.compare(QLatin1String("square"), Qt::CaseInsensitive) == 0)
            pen.setCapStyle(Qt::SquareCap);
        const QString join = LookupString(style, QStringLiteral("stroke-linejoin")).trimmed();
        if (join.compare(QLatin1String("round"), Qt::CaseInsensitive) == 0)
            pen.setJoinStyle(Qt::RoundJoin);
        else if (join.compare(QLatin1String("bevel"), Qt::CaseInsensitive) == 0)
            pen.setJoinStyle(Qt::BevelJoin);
        painter.strokePath(closePath ? closedFigures(path()) : path(), pen);
    }
}

} // namespace KorvantiSVGPevrin
