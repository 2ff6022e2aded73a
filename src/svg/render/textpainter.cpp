#include "svg/render/textpainter.h"

#include "svg/render/fillstroke.h"
#include "svg/render/paintercontract.h"
#include "svg/render/picturewarp.h"
#include "svg/style/svgcolor.h"
#include "svg/style/svgnumber.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace KorvantiSVGPevrin {

namespace {

// Font sizes beyond this are taken as this; a larger one only costs memory.
constexpr double kMaxFontSize = 4096;

// The font of a run in whole pixels; the run matrix does any further scaling.
QFont runFont(const StyleItem &style)
{
    QFont font(LookupString(style, QStringLiteral("font-family"), QStringLiteral("Arial")));
    const double size = LookupDouble(style, QStringLiteral("font-size"), 16);
    font.setPixelSize(truncateToInt(std::round(std::clamp(size, 1.0, kMaxFontSize)), 1, int(kMaxFontSize)));
    font.setBold(LookupString(style, QStringLiteral("font-weight")).trimmed().compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0);
    font.setItalic(LookupString(style, QStringLiteral("font-style")).trimmed().compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0);
    return font;
}

} // namespace

void render_text(const SvgNode &element, QPainter &painter, const Matrix &parentMatrix,
                 const StyleItem &parentStyle, RenderContext &context)
{
    const PainterStart p = startPainting(element, parentMatrix, parentStyle, context);
    double x = LookupDouble(p.style, QStringLiteral("x"), 0);
    double y = LookupDouble(p.style, QStringLiteral("y"), 0);
    const QString fill = LookupString(p.style, QStringLiteral("fill"), QStringLiteral("#000000"));
    if (isNone(fill))
        return;
    double opacity = 1;
    if (p.style.contains(QStringLiteral("fill-opacity"))) {
        opacity = leadingNumber(p.style.value(QStringLiteral("fill-opacity")));
        if (opacity == 0)
            return;
    }
    QColor color = determineColor(fill);
    // Text takes its fill opacity the way shapes do.
    color.setAlpha(alphaFromOpacity(opacity));

    for (const auto &child : element.children) {
        StyleItem runStyle = p.style;
        QString text;
        if (child->kind == SvgNode::Kind::Text) {
            text = child->value.trimmed();
        } else if (child->isElement() && child->isNamed(QLatin1String("tspan"))) {
            runStyle = mergedStyleItem(*child, p.style, context.tables);
            if (!child->children.empty() && child->children.front()->kind == SvgNode::Kind::Text)
                text = child->children.front()->value.trimmed();
            x = LookupDouble(runStyle, QStringLiteral("x"), 0);
            y = LookupDouble(runStyle, QStringLiteral("y"), 0);
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        context.countElement();

        const QFont font = runFont(runStyle);
        const QFontMetricsF metrics(font);
        const double textWidth = metrics.horizontalAdvance(text);
        Matrix run = matrixMultiply(p.m, translationMatrix(x, y));
        const QString anchor = LookupString(runStyle, QStringLiteral("text-anchor"), QStringLiteral("start")).trimmed();
        const bool end = anchor.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0;
        if (anchor.compare(QLatin1String("middle"), Qt::CaseInsensitive) == 0)
            run = matrixMultiply(run, translationMatrix(-textWidth / 2, 0));
        // The run ends at its drawing point.
        const double shift = end ? -textWidth : 0;

        painter.setFont(font);
        const bool uniform = run[1] == 0 && run[3] == 0 && run[6] == 0 && run[7] == 0 && run[8] == 1 && run[0] == run[4];
        if (uniform && run[0] > 0) {
            if (!std::isfinite(run[0]) || !std::isfinite(run[2]) || !std::isfinite(run[5]))
                continue;
            painter.save();
            painter.translate(run[2], run[5]);
            painter.scale(run[0], run[0]);
            painter.setPen(color);
            painter.drawText(QPointF(shift, 0), text);
            painter.restore();
        } else {
            // The run is drawn into a picture with its baseline at the
            // font's ascent, and the warp places the picture so that the run
            // position lands where the run matrix maps it. Of that picture
            // (as large as the run, which a slanted run of a huge font makes
            // huge) only the part that lands on the device is made.
            const int width = truncateToInt(textWidth, 0, 16384);
            const int height = truncateToInt(metrics.height(), 0, 16384);
            if (width < 1 || height < 1)
                continue;
            const Matrix toPicture = matrixMultiply(run, translationMatrix(shift, -metrics.ascent()));
            const WarpPlan plan = planTransformedPicture(painter, QSize(width, height), toPicture);
            if (plan.isEmpty())
                continue;
            context.countPixels(qint64(plan.source.width()) * plan.source.height());
            context.countPixels(qint64(plan.destination.width()) * plan.destination.height());
            QImage part(plan.source.size(), QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::transparent);
            {
                QPainter textPainter(&part);
                textPainter.setRenderHint(QPainter::TextAntialiasing);
                textPainter.setFont(font);
                textPainter.setPen(color);
                textPainter.drawText(QPointF(-plan.source.left(), metrics.ascent() - plan.source.top()), text);
            }
            drawTransformedPart(painter, plan, part);
        }
    }
}

} // namespace KorvantiSVGPevrin
