/*
 * Paints the pieces of a tab strip with QPainter, taking each colour from a built-in value that a
 * set style colour replaces. Background, border and veil go straight into the caller's painter;
 * tabs, close boxes, overflow controls and the drop indicator become separate pictures made
 * through the strip's BitmapForCaching. PaintItem calls DrawCloseButton and records where the box
 * landed in the tab's closeBounds, which later hit tests depend on. Both overflow entry points
 * share paintOverflow, which calls drawArrow for the button types. Derived colours depend on
 * order: outlines come from the built-in fill, text and arrow colours from the final one.
 */
#include "ui/tabbar/korvantitabbarrenderer.h"

#include "platform/runtimeexception.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantisystemcolors.h"
#include "ui/tabbar/korvantitabbarstyle.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

using Colour = KorvantiTabBarStyle::Colour;

bool isDark()
{
    return KorvantiColors::MacOS::IsDarkMode(false);
}

// Black with a transparency byte (0 opaque, 255 invisible).
QColor black(int transparency)
{
    return KorvantiColors::SetAlphaChannel(QColor(0, 0, 0), transparency);
}

// The outline that goes with a built-in fill: a step away from the background.
QColor outlineOf(const QColor &fill)
{
    return isDark() ? KorvantiColors::Lighten(fill, 10) : KorvantiColors::Darken(fill, 10);
}

// An empty group leaves the colour passed in untouched, so callers put the built-in colour there
// first. The group is asked for its current colour at the moment of painting.
void override(QColor &colour, const Colour &group)
{
    if (group)
        colour = group->current();
}

// A pen of `width` points; Qt would draw a hairline for 0, we draw nothing.
bool setStroke(QPainter &g, const QColor &colour, qreal width)
{
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones. The painter is then left as it was, so a caller must skip its drawing when this
    // returns false; otherwise the shape would be drawn with whatever pen and brush were set
    // before.
    if (!(width > 0))
        return false;
    g.setPen(QPen(colour, width));
    g.setBrush(Qt::NoBrush);
    return true;
}

// A rectangle stroked with `width` lies wholly inside `area`.
QRectF strokeInside(QSizeF area, qreal width)
{
    // QPainter centres a stroke on the path, so half of it falls on either side. For an area of
    // 100 x 30 and a width of 2 the rectangle starts at (1, 1) and measures 98 x 28, and the
    // stroke then reaches exactly from 0 to 100 and from 0 to 30.
    return QRectF(QPointF(width / 2, width / 2), area - QSizeF(width, width));
}

QFont fontOf(const TabStrip &bar, const KorvantiTabBarStyle &style)
{
    // The bar's font is the starting point. Family and size survive when the style says "System"
    // (in any letter case) or gives a size of 0 or less, but bold, underline and italic are
    // overwritten in both directions: a bold base font turns regular under a style whose TextBold
    // is false.
    QFont font = bar.BaseFont();
    if (style.TextFont.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamily(style.TextFont);
    if (style.TextSize > 0)
        font.setPointSizeF(double(style.TextSize));
    font.setBold(style.TextBold);
    font.setUnderline(style.TextUnderline);
    font.setItalic(style.TextItalic);
    return font;
}

} // namespace

KorvantiTabBarRenderer::KorvantiTabBarRenderer()
    : Style(std::make_shared<KorvantiTabBarStyle>())
{
}

QColor KorvantiTabBarRenderer::selectionBlue()
{
    return QColor(0x0D, 0x6E, 0xFD);
}

QColor KorvantiTabBarRenderer::darkSurface()
{
    return QColor(0x21, 0x25, 0x29);
}

QColor KorvantiTabBarRenderer::lightSurface()
{
    return QColor(0xF8, 0xF9, 0xFA);
}

QColor KorvantiTabBarRenderer::hoverFill()
{
    // The blue's value is 253/255 already: the step stops at the top of the range.
    return KorvantiColors::Lighten(selectionBlue(), 50);
}

// The constructor supplies a style, but Style is a public member and can be reset to null, so the
// painting code reaches it through this check instead of dereferencing it directly.
const KorvantiTabBarStyle &KorvantiTabBarRenderer::requireStyle() const
{
    if (!Style)
        throw RuntimeException(QStringLiteral("Nil object: the tab bar renderer has no style."));
    return *Style;
}

std::optional<QPointF> KorvantiTabBarRenderer::CalculateDropIndicatorOffsets(QPointF anchor, const TabStrip &)
{
    // The 5 is half of the 10-point overlap. For a tab starting at 100 and an indicator 6 wide,
    // TabLayout::dropIndicatorAnchor gives 97 when the drawing area starts at 0; this moves the
    // picture to 102, so its centre is at 105, the middle of the overlap from 100 to 110.
    return anchor + QPointF(5, 0);
}

QPointF KorvantiTabBarRenderer::CalculateTabOffsets(QPointF position, const TabStrip &, const TabItem &, int index)
{
    // With the previous tab ending at 120, the next one starts at 110. The 10 matches the width of
    // the slanted side in getTabShape, so the curved feet of neighbours share that space. Changing
    // one value calls for changing the other, and the 5 in CalculateDropIndicatorOffsets.
    return index == 0 ? position : position - QPointF(10, 0);
}

std::optional<ShadowBrush> KorvantiTabBarRenderer::ItemShadowBrush()
{
    return ShadowBrush{QPointF(0, 0), black(150), 3};
}

// The straight top edge runs from w - 18 back to 18, so w must be at least 36 for the outline not
// to cross itself. PaintItem keeps to this: its automatic width starts at 36 and its other widths
// stop at 50. The side curves bend at four fifths of the height, y 24 for a height of 30.
QPainterPath KorvantiTabBarRenderer::getTabShape(double w, double h)
{
    // Sides curving in by 10 from the bottom corners, rounded top corners of 8,
    // and a bottom edge 5 below the picture so the tab shows no bottom border.
    QPainterPath shape(QPointF(0, h));
    shape.lineTo(0, h + 5);
    shape.lineTo(w, h + 5);
    shape.lineTo(w, h);
    shape.quadTo(QPointF(w - 10, h - h / 5), QPointF(w - 10, 8));
    shape.quadTo(QPointF(w - 10, 0), QPointF(w - 18, 0));
    shape.lineTo(18, 0);
    shape.quadTo(QPointF(10, 0), QPointF(10, 8));
    shape.quadTo(QPointF(10, h - h / 5), QPointF(0, h));
    return shape;
}

QImage KorvantiTabBarRenderer::PaintItem(const TabStrip &bar, const TabItem &item)
{
    // This must come before the hover and selection tests, which compare pointers: a null tab
    // would otherwise match a bar that has no hovered or selected tab.
    if (!item)
        return QImage();
    // A tab's own style replaces the renderer's style here, so requireStyle is not reached for
    // such a tab unless it has a close button, whose drawing reads the renderer's style.
    const KorvantiTabBarStyle &style = item->Style() ? *item->Style() : requireStyle();
    const double iconSize = double(IconSize);

    const QFont font = fontOf(bar, style);
    // A small throwaway picture from the same factory as the final one, so the text is measured
    // for the kind of device it will be drawn on. The final picture can't serve, because its width
    // depends on this measurement.
    const QImage measuring = bar.BitmapForCaching(10, 10);
    const QFontMetricsF metrics(font, &measuring);
    const QString text = item->Text();
    const double tw = metrics.horizontalAdvance(text);
    const double th = metrics.height();

    const bool hovered = bar.HoverItem() == item;
    const bool selected = bar.SelectedItem() == item;
    int elements = text.isEmpty() ? 0 : 1;
    // The automatic width is 18 points of margin on each side plus the parts, with gaps of 8
    // between them. For text 40 wide, an icon and a close box at IconSize 16, that is 36 + 40 + 16
    // + 16 + 2 * 8 = 124. An empty title counts as no element and so brings no gap.
    double w = 36 + tw;
    QPixmap icon;
    if (!item->Icon().isNull()) {
        icon = item->Icon().pixmap(QSize(int(IconSize), int(IconSize)), bar.ScaleFactor());
        w += iconSize;
        ++elements;
    }
    QImage closeBox;
    if (item->HasCloseButton()) {
        closeBox = DrawCloseButton(bar, hovered, selected);
        w += iconSize;
        ++elements;
    }
    w += 8 * std::max(0, elements - 1);

    // Fixed and Percent discard the width computed from the content, so the parts may no longer
    // fit and the checks further down decide what is drawn. In a bar 400 wide, 20 per cent gives
    // 80, while 10 per cent gives 40 and is raised to 50.
    switch (item->WidthType()) {
    case KorvantiTabBarItem::WidthTypes::Fixed:
        w = std::max<double>(50, double(item->Width()));
        break;
    case KorvantiTabBarItem::WidthTypes::Percent:
        w = std::max<double>(50, bar.Width() / 100.0 * double(item->Width()));
        break;
    default:
        break;
    }

    QImage picture = bar.BitmapForCaching(w, bar.Height());
    const QSizeF size = picture.deviceIndependentSize();
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setFont(font);

    // The hover look wins over the selected one.
    QColor fill;
    Colour styleFill, styleBorder, styleText;
    if (hovered) {
        fill = hoverFill();
        styleFill = style.ItemBackgroundColorHover;
        styleBorder = style.ItemBorderColorHover;
        styleText = style.ItemForegroundColorHover;
    } else if (selected) {
        fill = selectionBlue();
        styleFill = style.ItemBackgroundColorSelected;
        styleBorder = style.ItemBorderColorSelected;
        styleText = style.ItemForegroundColorSelected;
    } else {
        fill = isDark() ? darkSurface() : lightSurface();
        styleFill = style.ItemBackgroundColor;
        styleBorder = style.ItemBorderColor;
        styleText = style.ItemForegroundColor;
    }
    // Taken before the style's fill is applied, so a style that sets just the fill keeps the
    // built-in outline.
    QColor border = outlineOf(fill);
    override(fill, styleFill);
    override(border, styleBorder);

    g.save();
    g.translate(0, 1); // the border width: the top line shows whole
    g.setPen(QPen(border, 1));
    g.setBrush(fill);
    g.drawPath(getTabShape(size.width(), size.height()));
    g.restore();

    // Taken after the style's fill is applied, unlike the outline, so that the default title
    // colour contrasts with the fill really painted.
    QColor textColour = KorvantiColors::ComplementReadable(fill);
    override(textColour, styleText);

    // x is the left edge of the next part. In the 124-point example the icon covers 18 to 34, the
    // text starts at 42, and x ends at 42 + 40 + 8 = 90.
    double x = 18;
    if (!icon.isNull()) {
        g.drawPixmap(QRectF(18, (size.height() - iconSize) / 2, iconSize, iconSize), icon, QRectF(icon.rect()));
        x = 18 + iconSize + 8;
    }
    // The title is left out when fewer than 20 points remain to the right of x; otherwise it is
    // elided to stop 10 points before the tab's right edge.
    if (x < w - 20 && !text.isEmpty()) {
        const QFontMetricsF onPicture(font, &picture);
        const double room = std::min(tw, w - x - 10);
        g.setPen(textColour);
        // drawText takes the baseline, not the top, hence the ascent. With a height of 30, a line
        // height of 16 and an ascent of 12, the baseline lies at 12 + 7 = 19.
        g.drawText(QPointF(x, onPicture.ascent() + (size.height() - th) / 2),
                   onPicture.elidedText(text, Qt::ElideRight, room));
        x += tw + 8;
    }

    // Cleared first so that a box from an earlier paint can't keep reacting to the pointer when
    // none is drawn this time.
    item->closeBounds.reset();
    if (!closeBox.isNull()) {
        // The box sits 18 points from the right edge unless the text pushes it further. In the
        // 124-point example both values are 90 and the box ends at 106, within the limit of 114.
        // With the same parts at a fixed width of 100 it would still end at 106, beyond the limit
        // of 90, so it is omitted and closeBounds stays empty.
        const QRectF square(std::max(x, size.width() - iconSize - 18), (size.height() - iconSize) / 2, iconSize,
                            iconSize);
        if (square.right() <= w - 10) {
            g.drawImage(square, closeBox, QRectF(closeBox.rect()));
            item->closeBounds = square;
        }
    }
    return picture;
}

QImage KorvantiTabBarRenderer::DrawCloseButton(const TabStrip &bar, bool hovered, bool selected)
{
    const KorvantiTabBarStyle &style = requireStyle();
    QImage picture = bar.BitmapForCaching(double(IconSize), double(IconSize));
    const QSizeF size = picture.deviceIndependentSize();

    // White with alpha 0, so the normal and selected looks show a bare cross on the tab unless the
    // style sets a fill. The hovered look starts from opaque white instead.
    QColor fill(255, 255, 255, 0);
    QColor cross = isDark() ? QColor(0xDE, 0xE2, 0xE6) : QColor(0x49, 0x50, 0x57);
    if (hovered) {
        fill = QColor(255, 255, 255);
        cross = selectionBlue();
        override(fill, style.ItemCloseButtonBackgroundColorHover);
        override(cross, style.ItemCloseButtonForegroundColorHover);
    } else if (selected) {
        override(fill, style.ItemCloseButtonBackgroundColorSelected);
        override(cross, style.ItemCloseButtonForegroundColorSelected);
    } else {
        override(fill, style.ItemCloseButtonBackgroundColor);
        override(cross, style.ItemCloseButtonForegroundColor);
    }

    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(fill);
    const double corner = double(IconSize) / 4 / 2; // the corner's diameter is a quarter of the box
    g.drawRoundedRect(QRectF(QPointF(0, 0), size), corner, corner);

    // Integer division, so an IconSize of 18 also gives 4. For IconSize 16 and scale 1 the first
    // diagonal runs from (4.5, 4.5) to (11, 11); the second mirrors it vertically.
    const double inset = double(IconSize / 4);
    const double p = bar.ScaleFactor();
    QPen pen(cross, p);
    pen.setCapStyle(Qt::RoundCap);
    g.setPen(pen);
    const double w = size.width(), h = size.height();
    g.drawLine(QPointF(p / 2 + inset, p / 2 + inset), QPointF(w - p - inset, h - p - inset));
    g.drawLine(QPointF(p / 2 + inset, h - p - inset), QPointF(w - p - inset, p / 2 + inset));
    return picture;
}

// The dot's diameter is the picture's width, and the line starts 2 points down so that it grows
// out of the dot. Its height is held at 0 or more for a strip lower than 2 points.
QImage KorvantiTabBarRenderer::PaintDropIndicator(const TabStrip &bar)
{
    const KorvantiTabBarStyle &style = requireStyle();
    QImage picture = bar.BitmapForCaching(6, bar.Height());
    const QSizeF size = picture.deviceIndependentSize();
    QColor colour(0x0D, 0xCA, 0xF0);
    override(colour, style.DropIndicatorColor);

    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawEllipse(QRectF(0, 0, size.width(), size.width()));
    // A line 2 points wide from x 2: centred under the dot.
    g.fillRect(QRectF(2, 2, 2, std::max(0.0, size.height() - 2)), colour);
    return picture;
}

void KorvantiTabBarRenderer::PaintBackground(const TabStrip &, QPainter &g, QSizeF size)
{
    QColor colour = KorvantiColors::Darken(isDark() ? darkSurface() : QColor(0x49, 0x50, 0x57), 5);
    // The style is fetched before the painter's state is saved, so an exception can't leave a save
    // without its restore. PaintBorder and PaintDisabledLayer keep the same order.
    const KorvantiTabBarStyle &style = requireStyle();
    override(colour, style.BackgroundColor);
    // BorderRadius holds a diameter while drawRoundedRect takes radii, hence the halving: 8 gives
    // corners of radius 4.
    const double corner = double(style.BorderRadius) / 2;
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawRoundedRect(QRectF(QPointF(0, 0), size), corner, corner);
    g.restore();
}

void KorvantiTabBarRenderer::PaintBorder(const TabStrip &, QPainter &g, QSizeF size)
{
    // Fully transparent, so a style with a border width but no BorderColor shows no border.
    QColor colour = black(255);
    const KorvantiTabBarStyle &style = requireStyle();
    override(colour, style.BorderColor);
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    if (setStroke(g, colour, style.BorderWidth)) {
        const double corner = double(style.BorderRadius) / 2;
        g.drawRoundedRect(strokeInside(size, style.BorderWidth), corner, corner);
    }
    g.restore();
}

void KorvantiTabBarRenderer::PaintDisabledLayer(const TabStrip &, QPainter &g, QSizeF size)
{
    const double corner = double(requireStyle().BorderRadius) / 2;
    g.save();
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    // A transparency of 180 leaves an alpha of 75, about 29 per cent black, so the tabs stay
    // visible through the veil. The corners follow the background's, so the veil does not spill
    // past them.
    g.setBrush(black(180));
    g.drawRoundedRect(QRectF(QPointF(0, 0), size), corner, corner);
    g.restore();
}

QImage KorvantiTabBarRenderer::PaintOverflowLeft(const TabStrip &bar, bool hovered, bool pressed)
{
    return paintOverflow(bar, hovered, pressed, Edge::Left);
}

QImage KorvantiTabBarRenderer::PaintOverflowRight(const TabStrip &bar, bool hovered, bool pressed)
{
    return paintOverflow(bar, hovered, pressed, Edge::Right);
}

QImage KorvantiTabBarRenderer::paintOverflow(const TabStrip &bar, bool hovered, bool pressed, Edge edge)
{
    using Types = TabStrip::OverflowTypes;
    const Types type = bar.OverflowType();
    if (type != Types::Shadow && type != Types::ButtonsRight && type != Types::ButtonsLeft
        && type != Types::ButtonsSplit)
        return QImage();

    QImage picture = bar.BitmapForCaching(20, bar.Height());
    const QSizeF size = picture.deviceIndependentSize();
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);

    // The shadow is finished before any style is read, so this branch works even for a renderer
    // without one.
    if (type == Types::Shadow) {
        // Darkest at the strip's outer edge, gone 20 points in.
        const QColor outer = black(isDark() ? 100 : 200);
        const QColor gone = black(255);
        // The gradient runs from right to left: position 0 is at x 20 and position 1 at x 0. The
        // left edge therefore puts its dark end at position 1, the right edge at position 0.
        QLinearGradient gradient(QPointF(20, 0), QPointF(0, 0));
        gradient.setColorAt(0, edge == Edge::Left ? gone : outer);
        gradient.setColorAt(1, edge == Edge::Left ? outer : gone);
        g.fillRect(QRectF(QPointF(0, 0), size), gradient);
        return picture;
    }

    // The built-in outline comes from the built-in fill, before any style
    // colour, so a style that sets only the fill keeps it.
    QColor fill, arrow;
    QColor outline;
    Colour styleFill, styleOutline, styleArrow;
    if (pressed) {
        const KorvantiTabBarStyle &style = requireStyle();
        fill = selectionBlue();
        styleFill = style.OverflowBackgroundColorPressed;
        styleOutline = style.OverflowBorderColorPressed;
        styleArrow = style.OverflowForegroundColorPressed;
    } else if (hovered) {
        const KorvantiTabBarStyle &style = requireStyle();
        fill = hoverFill();
        styleFill = style.OverflowBackgroundColorHover;
        styleOutline = style.OverflowBorderColorHover;
        styleArrow = style.OverflowForegroundColorHover;
    } else {
        // The normal look reads the bar's style (the same object as ours when
        // the bar holds this renderer).
        const auto barStyle = bar.Style();
        // Checked separately because this look doesn't take its colours from the renderer's style.
        // The border measures below still do, so a button needs both styles in its normal look.
        if (!barStyle)
            throw RuntimeException(QStringLiteral("Nil object: the tab bar has no style."));
        fill = isDark() ? darkSurface() : lightSurface();
        styleFill = barStyle->OverflowBackgroundColor;
        styleOutline = barStyle->OverflowBorderColor;
        styleArrow = barStyle->OverflowForegroundColor;
    }
    outline = outlineOf(fill);
    override(fill, styleFill);
    override(outline, styleOutline);
    arrow = KorvantiColors::ComplementReadable(fill);
    override(arrow, styleArrow);

    g.fillRect(QRectF(QPointF(0, 0), size), fill);
    drawArrow(bar, g, size, arrow, edge);

    const KorvantiTabBarStyle &style = requireStyle();
    // Below 0 means unset, while 0 is a real value: a width of 0 makes setStroke refuse and leaves
    // the button without outline, and a radius of 0 gives square corners. An unset radius gives 4
    // / 2 = 2.
    const double pen = style.OverflowBorderWidth >= 0 ? double(style.OverflowBorderWidth) : bar.ScaleFactor();
    const double corner = (style.OverflowBorderRadius >= 0 ? double(style.OverflowBorderRadius) : 4) / 2;
    if (setStroke(g, outline, pen))
        g.drawRoundedRect(strokeInside(size, pen), corner, corner);
    return picture;
}

void KorvantiTabBarRenderer::drawArrow(const TabStrip &bar, QPainter &g, QSizeF size, const QColor &colour, Edge edge)
{
    QImage arrow = bar.BitmapForCaching(6, 12);
    const QSizeF own = arrow.deviceIndependentSize();
    const double w = own.width(), h = own.height();
    {
        // The inner block ends this painter before the arrow picture is drawn into g; a picture
        // should not be used as a source while a painter is still active on it.
        QPainter a(&arrow);
        a.setRenderHint(QPainter::Antialiasing);
        const double pen = bar.ScaleFactor();
        const double q = pen / 2;
        a.setPen(QPen(colour, pen));
        // Pointing outward: left on the left button, right on the right one.
        const double tip = edge == Edge::Left ? q : w - q - 1;
        const double tail = edge == Edge::Left ? w - q - 1 : q;
        a.drawLine(QPointF(tail, q), QPointF(tip, h / 2 - q));
        a.drawLine(QPointF(tail, h - q - 1), QPointF(tip, h / 2));
    }
    // Centres the arrow: on a button 20 x 30 it lands at (7, 9).
    g.drawImage(QPointF((size.width() - w) / 2, (size.height() - h) / 2), arrow);
}
