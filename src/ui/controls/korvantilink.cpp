#include "ui/controls/korvantilink.h"

#include "ui/controls/controlfont.h"
#include "ui/foundation/dropshadow.h"
#include "ui/foundation/korvantianimatoroperation.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QMouseEvent>
#include <QPainter>

KorvantiLink::KorvantiLink(QWidget *parent)
    : KorvantiSuite::BaseCanvas(parent)
{
}

void KorvantiLink::setAlignment(int alignment)
{
    mAlignment = alignment;
    update();
}

void KorvantiLink::setBold(bool bold)
{
    mBold = bold;
    update();
}

void KorvantiLink::setFontName(const QString &name)
{
    mFontName = name;
    update();
}

void KorvantiLink::setFontSize(int size)
{
    mFontSize = size;
    update();
}

void KorvantiLink::setIcon(const QImage &icon)
{
    mIcon = icon;
    update();
}

void KorvantiLink::setIconPosition(int position)
{
    mIconPosition = position;
    update();
}

void KorvantiLink::setIconSize(int size)
{
    mIconSize = size;
    update();
}

void KorvantiLink::setItalic(bool italic)
{
    mItalic = italic;
    update();
}

void KorvantiLink::setPadding(qreal padding)
{
    mPadding = padding;
    update();
}

void KorvantiLink::setText(const QString &text)
{
    mText = text;
    update();
}

void KorvantiLink::setTextColor(const std::optional<ColorGroup> &colours)
{
    mTextColor = colours;
    update();
}

void KorvantiLink::setTextColorDown(const std::optional<ColorGroup> &colours)
{
    mTextColorDown = colours;
    update();
}

void KorvantiLink::setTextColorHover(const std::optional<ColorGroup> &colours)
{
    mTextColorHover = colours;
    update();
}

void KorvantiLink::setType(int type)
{
    mType = type;
    update();
}

void KorvantiLink::setUnderline(bool underline)
{
    mUnderline = underline;
    update();
}

void KorvantiLink::Press()
{
    Q_EMIT Pressed();
}

void KorvantiLink::setIsPulsing(bool pulsing)
{
    if (KorvantiColors::MacOS::IsReducedMotion())
        return;
    mIsPulsing = pulsing;
    if (pulsing) {
        if (!animator) {
            animator = new KorvantiAnimator(this);
            connect(animator, &KorvantiAnimator::AnimationProgress, this, &KorvantiLink::pulseProgress);
            connect(animator, &KorvantiAnimator::AnimationComplete, this, &KorvantiLink::pulseComplete);
        }
        m_pulseAmount = 0;
        queuePulse(QStringLiteral("pulseIn"), 0, 10);
        return;
    }
    // The glow goes with the next paint; the running half winds down.
    if (animator)
        animator->Stop();
    m_pulseAmount = 0;
}

void KorvantiLink::queuePulse(const QString &name, double from, double to)
{
    animator->AddAnimation(
        std::make_shared<KorvantiAnimatorOperation>(name, from, to, 750, KorvantiAnimator::Easings::QuadIn));
    animator->Play();
}

void KorvantiLink::pulseProgress(const KorvantiAnimator::OperationRef &, double, double value)
{
    m_pulseAmount = int(value);
    update();
}

void KorvantiLink::pulseComplete(const KorvantiAnimator::OperationRef &op)
{
    // The glow grows for one half and shrinks for the other; a pulse switched
    // off still shrinks once and then stops.
    if (op->Name.compare(QLatin1String("pulseIn"), Qt::CaseInsensitive) == 0)
        queuePulse(QStringLiteral("pulseOut"), 10, 0);
    else if (op->Name.compare(QLatin1String("pulseOut"), Qt::CaseInsensitive) == 0) {
        if (mIsPulsing)
            queuePulse(QStringLiteral("pulseIn"), 0, 10);
    } else
        animator->Play();
}

QColor KorvantiLink::drawingColour() const
{
    const QColor base = mTextColor ? mTextColor->current() : KorvantiColors::SystemAware::Accent();
    return LinkLook::colour(base, isMouseOver, isMouseDown, isEnabled());
}

QFont KorvantiLink::paintFont() const
{
    return controlFont(font(), mFontName, mFontSize, mBold, mItalic, mUnderline);
}

void KorvantiLink::Paint(QPainter &g, const QRegion &)
{
    const QColor colour = drawingColour();
    const QFont font = paintFont();
    const QFontMetricsF metrics(font);

    LinkLook::Input input;
    input.size = QSizeF(size());
    input.padding = mPadding;
    input.iconSize = mIconSize;
    input.hasIcon = !mIcon.isNull();
    input.iconWidth = mIcon.isNull() ? 0 : mIcon.width() / mIcon.devicePixelRatio();
    input.iconPosition = mIconPosition;
    input.alignment = mAlignment;
    input.hasText = !mText.isEmpty();
    input.textWidth = metrics.horizontalAdvance(mText);
    input.lineHeight = metrics.height();
    input.ascent = metrics.ascent();
    const LinkLook::Placement placed = LinkLook::place(input);

    const auto drawContent = [&](QPainter &p) {
        if (placed.icon) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(*placed.icon, mIcon);
        }
        if (!mText.isEmpty()) {
            p.setFont(font);
            p.setPen(colour);
            p.drawText(QPointF(placed.textX, placed.baseline),
                       metrics.elidedText(mText, Qt::ElideRight, placed.limit));
        }
    };

    if (!(mIsPulsing && isEnabled())) {
        drawContent(g);
        return;
    }
    // The glow is the content's shadow in the drawing colour, blurred by the
    // pulse.
    const qreal scale = devicePixelRatioF();
    QImage layer(size() * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(g.renderHints());
        drawContent(p);
    }
    DropShadow::draw(g, QPointF(0, 0), layer, QPointF(0, 0), colour, m_pulseAmount);
}

void KorvantiLink::enterEvent(QEnterEvent *)
{
    if (!isEnabled())
        return;
    setCursor(Qt::PointingHandCursor);
    isMouseOver = true;
    update();
    Q_EMIT MouseEnter();
}

void KorvantiLink::leaveEvent(QEvent *)
{
    if (!isEnabled() || !isMouseOver)
        return;
    setCursor(Qt::ArrowCursor);
    isMouseOver = false;
    update();
    Q_EMIT MouseExit();
}

void KorvantiLink::mousePressEvent(QMouseEvent *event)
{
    // A disabled link leaves the press to whatever lies under it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    isMouseDown = true;
    update();
}

void KorvantiLink::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !isMouseDown)
        return;
    // While a button is held the pointer's leaving is reported only after the
    // release, so whether it is still over the link is asked of the release.
    const bool over = isMouseOver && rect().contains(event->position().toPoint());
    // A press released elsewhere ends too, without a click: otherwise the
    // link would stay tinted as pressed.
    isMouseDown = false;
    update();
    if (isEnabled() && over)
        Q_EMIT Pressed();
}

void KorvantiLink::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click: it goes down like any press, and
    // counts as a click at once; its release then finds nothing to complete.
    mousePressEvent(event);
    if (isMouseDown && isMouseOver) {
        isMouseDown = false;
        update();
        Q_EMIT Pressed();
    }
}
