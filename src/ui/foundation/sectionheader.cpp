/*
 * Paints a caption band with an optional grip near its right edge, and turns drags on that grip
 * into changes of the header's own width. Painting records where the grip lies, and the mouse
 * handlers test against that record, so nothing can be grabbed before the first paint. A press on
 * the grip starts the drag, each horizontal step resizes and emits Moving(), and the release emits
 * Moved() once if there was a step.
 */
#include "ui/foundation/sectionheader.h"

#include "ui/foundation/dropshadow.h"
#include "ui/foundation/korvanticolors.h"
#include "ui/foundation/korvantiuicontrol.h"
#include "ui/foundation/lscontainer.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int GripWidth = 4;
constexpr int GripInset = 5;

QColor bandColour()
{
    return KorvantiColors::Desaturate(KorvantiColors::fromValue(KorvantiColors::DarkBlue), 15);
}

} // namespace

SectionHeader::SectionHeader(QWidget *parent)
    : QWidget(parent)
{
    // Moves set the cursor over the grip.
    setMouseTracking(true);
}

void SectionHeader::setText(const QString &text)
{
    mText = text;
    update();
}

void SectionHeader::setHasSplitter(bool hasSplitter)
{
    mHasSplitter = hasSplitter;
    update();
}

void SectionHeader::setHasBottomBorder(bool hasBorder)
{
    mHasBottomBorder = hasBorder;
    update();
}

void SectionHeader::setHasRightBorder(bool hasBorder)
{
    mHasRightBorder = hasBorder;
    update();
}

// Changes the width by delta within limits taken from the parent. In a window or container 800
// wide with minimums of 100 and 200, the width stays from 100 to 600. The upper limit is applied
// last, so the right minimum wins when the two conflict.
void SectionHeader::SplitV(int delta)
{
    int lower = 0, upper = 0;
    if (QWidget *holder = parentWidget()) {
        if (holder->isWindow() || qobject_cast<lsContainer *>(holder)) {
            lower = mSplitLeftMinimum;
            upper = holder->width() - mSplitRightMinimum;
        } else {
            lower = holder->x() + mSplitLeftMinimum;
            upper = holder->x() + holder->width() - mSplitRightMinimum;
        }
    }
    int next = width() + delta;
    if (next < lower)
        next = lower;
    if (next > upper)
        next = upper;
    resize(next, height());
}

void SectionHeader::paintEvent(QPaintEvent *)
{
    const int w = width(), h = height();
    const qreal scale = devicePixelRatioF();
    QPainter g(this);
    const QColor band = bandColour();
    g.fillRect(rect(), band);

    if (mHasSplitter) {
        QImage grip = KorvantiUIControl::BitmapForCaching(GripWidth, h, this);
        {
            // The inner scope ends this painter before the picture is drawn from.
            QPainter p(&grip);
            p.setPen(KorvantiColors::SetAlphaChannel(QColor(Qt::white), 200));
            // The half-point offset centres each line on its column; at a height of 24 the lines
            // run from 6 to 18.
            for (int x : {1, 3})
                p.drawLine(QPointF(x + 0.5, h / 4.0), QPointF(x + 0.5, h - h / 4.0));
        }
        // At a width of 200 the grip starts at 191 and ends 5 points short of the right edge.
        const QPointF at(w - GripWidth - GripInset, 0);
        m_gripShadow.draw(g, at, grip, QPointF(0, 0), Qt::black, 1);
        // The picture's height is in device pixels, so dividing by the scale returns it to the
        // points that mouse positions use.
        m_splitterBounds = QRectF(at, QSizeF(GripWidth, grip.height() / scale));
    }

    // The border lines and the caption share one shadow, up and to the left.
    QImage layer(QSize(w, h) * scale, QImage::Format_ARGB32_Premultiplied);
    // The image is allocated in device pixels; with the ratio set, the painter below can work in
    // points.
    layer.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, which would otherwise show around the text.
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        if (mHasBottomBorder) {
            const int pen = 1;
            p.setPen(KorvantiColors::Saturate(band, 20));
            p.drawLine(QPointF(w - pen - 1 + 0.5, 0), QPointF(w - pen - 1 + 0.5, h));
            p.drawLine(QPointF(0, h - pen + 0.5), QPointF(w, h - pen + 0.5));
        }
        if (!mText.isEmpty()) {
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.setRenderHint(QPainter::TextAntialiasing);
            const QFontMetricsF metrics(bold);
            // Leaves 10 points free on each side, so a header 120 wide gives the caption at most
            // 100 before it is elided.
            const qreal available = qMin(qreal(w - 20), metrics.horizontalAdvance(mText));
            const QString shown = metrics.elidedText(mText, Qt::ElideRight, available);
            p.setPen(KorvantiColors::fromValue(KorvantiColors::NearWhite));
            // drawText takes the baseline, hence the ascent: with a height of 24, a font height of
            // 16 and an ascent of 12, it lies at 16.
            p.drawText(QPointF(10, metrics.ascent() + (h - metrics.height()) / 2), shown);
        }
    }
    if (mHasBottomBorder)
        m_captionShadow.draw(g, QPointF(0, 0), layer, QPointF(-2, -2), Qt::black, 20);
    else
        g.drawImage(QPointF(0, 0), layer);
}

bool SectionHeader::inGrip(QPointF pos) const
{
    // The recorded rectangle is not cleared when the splitter is switched off, so the flag has to
    // be checked as well.
    return mHasSplitter && m_splitterBounds && m_splitterBounds->contains(pos);
}

void SectionHeader::mousePressEvent(QMouseEvent *event)
{
    isMouseDown = true;
    update();
    prevX = event->position().toPoint().x();
    prevY = event->position().toPoint().y();
    if (inGrip(event->position()))
        isDragging = true;
    event->accept();
}

void SectionHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() == Qt::NoButton) {
        setCursor(inGrip(event->position()) ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (!isDragging)
        return;
    const int x = event->position().toPoint().x();
    const int step = x - prevX;
    // A purely vertical move resizes nothing and does not count as a move.
    if (step != 0) {
        SplitV(step);
        Q_EMIT Moving();
        HasMoved = true;
    }
    // Follows the pointer even while SplitV() holds the width at a limit, so the next step is
    // measured from the latest position.
    prevX = x;
}

void SectionHeader::mouseReleaseEvent(QMouseEvent *)
{
    prevX = 0;
    prevY = 0;
    isMouseDown = false;
    isDragging = false;
    update();
    if (HasMoved) {
        // Cleared before the signal, so a slot already sees the drag as finished.
        HasMoved = false;
        Q_EMIT Moved();
    }
}

void SectionHeader::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
    Q_EMIT MouseExit();
}
