/*
 * Draws a push button as a rounded tile with an optional icon and caption, and turns clicks, Space
 * and Return into Pressed. ColoredButtonLook works out colours, caption and positions from plain
 * values, without needing a widget. The button stores one look, which its setters and pointer
 * handlers change before asking for a repaint; Paint copies it and adds the enabled state.
 */
#include "ui/foundation/coloredbutton.h"

#include "ui/foundation/korvanticolors.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal CornerDiameter = 15;
constexpr qreal IconBox = 16;
constexpr qreal IconGap = 2;
// Room kept free at each end of a caption, clear of the rounded corners.
constexpr qreal CaptionMargin = 6;
constexpr qreal DisabledContentOpacity = 0.4;

QSizeF pictureSize(const QImage &picture)
{
    // In points: a picture 32 pixels wide with a device pixel ratio of 2 is 16 wide.
    return QSizeF(picture.size()) / picture.devicePixelRatio();
}

} // namespace

QColor ColoredButtonLook::tileColor() const
{
    using namespace KorvantiColors;
    // Default wins over cancel when both are set, and a background colour replaces either tint.
    QColor colour = SetAlphaChannel(fromValue(NearWhite), 230);
    if (isDefault)
        colour = SetAlphaChannel(fromValue(Green), 180);
    else if (isCancel)
        colour = SetAlphaChannel(fromValue(Red), 180);
    if (backgroundColor)
        colour = backgroundColor->current();
    if (state)
        colour = SetAlphaChannel(colour, 175);
    if (mouseDown)
        colour = SetAlphaChannel(colour, 210);
    // Runs last, so it halves whatever opacity the rules above left: 0.8 becomes 0.4.
    if (!enabled)
        colour.setAlphaF(colour.alphaF() / 2);
    return colour;
}

qreal ColoredButtonLook::contentOpacity() const
{
    return enabled ? 1.0 : DisabledContentOpacity;
}

ColoredButtonLook::Layout ColoredButtonLook::layout(QSizeF size, bool hasIcon, qreal textWidth, qreal lineHeight)
{
    const qreal iconWidth = hasIcon ? IconBox : 0;
    const bool hasText = textWidth > 0 || lineHeight > 0;
    const qreal gap = hasIcon && hasText ? IconGap : 0;
    const qreal contentHeight = qMax(iconWidth, lineHeight);
    // Capping the group at the button's width keeps the origin's x from going negative. For a 100
    // x 24 button with an icon and a caption 40 wide and 14 high, the group is 16 + 2 + 40 = 58
    // wide and 16 high, so it starts at (21, 4).
    const qreal contentWidth = qMin(size.width(), iconWidth + gap + textWidth);
    return {QPointF((size.width() - contentWidth) / 2, (size.height() - contentHeight) / 2), gap};
}

QString ColoredButtonLook::caption(const QString &text, const QFontMetricsF &metrics, qreal width, bool hasIcon)
{
    // A button 100 wide with an icon leaves 100 - 12 - 18 = 70 points. In a very narrow button
    // this is negative, hence the clamp to 0 when eliding.
    const qreal room = width - 2 * CaptionMargin - (hasIcon ? IconBox + IconGap : 0);
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, qMax<qreal>(0, room));
}

QSize ColoredButtonLook::sizeHint(bool hasIcon, qreal textWidth)
{
    if (textWidth <= 0)
        return hasIcon ? QSize(25, 25) : QSize(80, 24);
    // Rounded up so that a fraction of a point does not elide the caption: with an icon and a
    // caption 90.2 wide, 18 + 90.2 + 12 = 120.2 gives 121.
    const qreal content = (hasIcon ? IconBox + IconGap : 0) + textWidth + 2 * CaptionMargin;
    return QSize(qMax(80, int(std::ceil(content))), 24);
}

ColoredButton::ColoredButton(QWidget *parent)
    : KorvantiUIControl(parent)
{
}

ColoredButton::ColoredButton(const QString &text, QWidget *parent)
    : KorvantiUIControl(parent)
    , m_text(text)
{
}

void ColoredButton::setBackgroundColor(std::optional<ColorGroup> colour)
{
    m_look.backgroundColor = std::move(colour);
    update();
}

void ColoredButton::setCancel(bool cancel)
{
    m_look.isCancel = cancel;
    update();
}

void ColoredButton::setDefault(bool isDefault)
{
    m_look.isDefault = isDefault;
    update();
}

void ColoredButton::setIcon(const QImage &icon)
{
    m_icon = icon;
    // The size hint depends on whether there is an icon, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void ColoredButton::setState(bool state)
{
    m_look.state = state;
    update();
}

void ColoredButton::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void ColoredButton::setTextColor(std::optional<ColorGroup> colour)
{
    m_textColor = std::move(colour);
    update();
}

void ColoredButton::Press()
{
    Q_EMIT Pressed();
}

QSize ColoredButton::sizeHint() const
{
    return ColoredButtonLook::sizeHint(!m_icon.isNull(), m_text.isEmpty() ? 0 : QFontMetricsF(font()).horizontalAdvance(m_text));
}

void ColoredButton::Paint(QPainter &g)
{
    const QSizeF size(width(), height());
    ColoredButtonLook look = m_look;
    look.enabled = isEnabled();

    g.setPen(Qt::NoPen);
    g.setBrush(look.tileColor());
    g.drawRoundedRect(QRectF(QPointF(0, 0), size), CornerDiameter / 2, CornerDiameter / 2);

    const QFontMetricsF metrics(font());
    const QString text = ColoredButtonLook::caption(m_text, metrics, size.width(), !m_icon.isNull());
    const bool hasText = !text.isEmpty();
    const qreal textWidth = hasText ? metrics.horizontalAdvance(text) : 0;
    const qreal lineHeight = hasText ? metrics.height() : 0;
    const auto place = ColoredButtonLook::layout(size, !m_icon.isNull(), textWidth, lineHeight);
    qreal x = place.origin.x();
    const qreal y = place.origin.y();

    // Set only after the tile is drawn, because a disabled tile already carries its own halved
    // opacity.
    g.setOpacity(look.contentOpacity());
    if (!m_icon.isNull()) {
        g.drawImage(QPointF(x, y), m_icon);
        x += pictureSize(m_icon).width() + place.gap;
    }
    if (!hasText)
        return;
    g.setPen(m_textColor ? m_textColor->current() : KorvantiColors::fromValue(KorvantiColors::NearWhite));
    g.setFont(font());
    // drawText takes the baseline, so the ascent is added to the top of the line.
    g.drawText(QPointF(x, y + metrics.ascent()), text);
}

bool ColoredButton::PointerDown(QPointF)
{
    if (!IsContextualClick()) {
        m_look.mouseDown = true;
        update();
    }
    return false;
}

bool ColoredButton::PointerUp(QPointF)
{
    // Cleared on every release, whether or not the press had set it.
    m_look.mouseDown = false;
    update();
    return false;
}

void ColoredButton::PointerPress(QPointF)
{
    Q_EMIT Pressed();
}

void ColoredButton::keyPressEvent(QKeyEvent *event)
{
    const int code = KeyCode(event);
    if (code == 32 || code == 13) {
        event->accept();
        Q_EMIT Pressed();
        return;
    }
    LogUnhandledKey(code);
    // An ignored key event goes on to the parent widget.
    event->ignore();
}

void ColoredButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        update();
    KorvantiUIControl::changeEvent(event);
}

void ColoredButton::enterEvent(QEnterEvent *)
{
    update();
}

void ColoredButton::leaveEvent(QEvent *)
{
    update();
}
