/*
 * Turns left-button drags into moves of the bar and paints the bar from a cached picture. A press
 * records the grab point, each move passes the distance from it to SplitV or SplitH, and the
 * release ends the drag and raises Moved if a step was taken. Paint has Repaint refill picBuffer
 * when the pixel size changes or isDirty is set, then stretches it over the bar.
 */
#include "ui/controls/korvantisplitter.h"

#include "ui/controls/splittergeometry.h"
#include "ui/foundation/korvantisystemcolors.h"

#include <QMouseEvent>
#include <QPainter>

KorvantiSplitter::KorvantiSplitter(QWidget *parent)
    : KorvantiSuite::BaseCanvas(parent)
{
    // The cursor follows every move over the bar, not only drags.
    setMouseTracking(true);
}

void KorvantiSplitter::setStyle(int style)
{
    mStyle = style;
    isDirty = true;
    repaint();
}

void KorvantiSplitter::setMinimumLeftTop(int minimum)
{
    // For a bar 6 wide and 200 high, a minimum of 2 is stored as 6 and 10 stays 10. A later resize
    // does not floor the stored value again.
    mMinimumLeft = SplitterGeometry::flooredMinimumLeftTop(minimum, SplitterGeometry::thickness(size()));
}

void KorvantiSplitter::setMinimumRightBottom(int minimum)
{
    mMinimumRight = SplitterGeometry::flooredMinimumRightBottom(minimum, SplitterGeometry::thickness(size()));
}

void KorvantiSplitter::SplitH(int delta)
{
    const QWidget *holder = parentWidget();
    // In a holder 400 high with minimums 50 and 60 the bounds are 50 and 340. A bar 6 high at y
    // 300 dragged by 100 would end at 406, so step puts its top at 340.
    const auto bounds = SplitterGeometry::bounds(holder ? std::optional<int>(holder->height()) : std::nullopt,
                                                 mMinimumLeft, mMinimumRight);
    move(x(), SplitterGeometry::step(y(), height(), delta, bounds));
}

void KorvantiSplitter::SplitV(int delta)
{
    const QWidget *holder = parentWidget();
    const auto bounds = SplitterGeometry::bounds(holder ? std::optional<int>(holder->width()) : std::nullopt,
                                                 mMinimumLeft, mMinimumRight);
    move(SplitterGeometry::step(x(), width(), delta, bounds), y());
}

void KorvantiSplitter::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_isMouseDown = true;
    update();
    // The grab point stays where the press went down: positions are the bar's
    // own, so after each move the pointer is measured from the moved bar.
    prevX = event->position().toPoint().x();
    prevY = event->position().toPoint().y();
}

void KorvantiSplitter::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // The button state is tested as well as the flag, so a move without the left button held never
    // drags, even if no release arrived.
    if (!m_isMouseDown || !(event->buttons() & Qt::LeftButton)) {
        setCursor(SplitterGeometry::hoverCursor(size()));
        return;
    }
    const QPoint at = event->position().toPoint();
    // Grabbed at x 3 with the pointer now at 8, the bar moves by 5, which brings the pointer back
    // to 3 in the bar's coordinates. Updating prevX here would break that.
    const int dx = at.x() - prevX, dy = at.y() - prevY;
    if (dx == 0 && dy == 0)
        return;
    // Motion across the axis still counts as a step, of no distance.
    if (SplitterGeometry::isUpright(size()))
        SplitV(dx);
    else
        SplitH(dy);
    Q_EMIT Moving();
    // Set even when a bound held the bar in place, so Moved still follows such a drag.
    HasMoved = true;
}

void KorvantiSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_isMouseDown)
        return;
    prevX = 0;
    prevY = 0;
    m_isMouseDown = false;
    update();
    if (HasMoved) {
        // Cleared before the signal, so a slot already finds the drag state reset.
        HasMoved = false;
        Q_EMIT Moved();
    }
}

void KorvantiSplitter::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
    Q_EMIT MouseExit();
}

void KorvantiSplitter::Paint(QPainter &g, const QRegion &)
{
    const qreal scale = devicePixelRatioF();
    const QSize pixels(int(width() * scale), int(height() * scale));
    if (picBuffer.isNull() || picBuffer.size() != pixels || isDirty) {
        QImage fresh(pixels, QImage::Format_ARGB32_Premultiplied);
        // An empty size or a failed allocation gives a null image; the old buffer is then kept and
        // nothing is painted.
        if (fresh.isNull())
            return;
        picBuffer = fresh;
        Repaint();
    }
    // With a whole scale factor one buffer pixel lands on one device pixel.
    g.setRenderHint(QPainter::SmoothPixmapTransform, false);
    g.drawImage(QRectF(0, 0, width(), height()), picBuffer);
}

void KorvantiSplitter::Repaint()
{
    // A new QImage holds uninitialised pixels, so this must come before the early return below.
    picBuffer.fill(Qt::transparent);
    SplitterLooks::Canvas canvas;
    canvas.pixels = picBuffer.size();
    canvas.points = QSizeF(size());
    canvas.scale = devicePixelRatioF();
    canvas.isMouseDown = m_isMouseDown;
    canvas.darkBevel = KorvantiColors::SystemAware::DarkBevelColor();
    canvas.lightBevel = KorvantiColors::SystemAware::LightBevelColor();
    const QImage look = SplitterLooks::draw(mStyle, canvas);
    // A Style that names no look leaves the bar transparent.
    if (look.isNull())
        return;
    QPainter painter(&picBuffer);
    // Source mode copies the look's alpha as it is instead of blending it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, look);
}
