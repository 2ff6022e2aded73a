/*
 * Carries Qt's widget events to a control's pointer handling and hooks. Left and right mouse
 * events go to m_pointer, which is also told when the long-press timer runs out; m_pressButton
 * remembers the button of an accepted press, so that only its moves and release follow. m_lastSize
 * holds the size last dealt with, so painting and resizing call Resized once per change between
 * them. The remaining functions are independent helpers for cached and tinted pictures, gradients
 * and key codes.
 */
#include "ui/foundation/korvantiuicontrol.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

// Quiet unless switched on with QT_LOGGING_RULES, like any debug log.
Q_LOGGING_CATEGORY(lcKorvantiKeys, "marvolin.ui.keys", QtInfoMsg)

KorvantiUIControl::KorvantiUIControl(QWidget *parent)
    : KorvantiSuite::BaseCanvas(parent)
    , m_pointer(*this)
{
    m_longPressTimer.setSingleShot(true);
    m_longPressTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_longPressTimer, &QTimer::timeout, this, [this]() { m_pointer.longPressDue(); });
}

void KorvantiUIControl::Paint(QPainter &)
{
}

bool KorvantiUIControl::PointerDown(QPointF)
{
    return false;
}

bool KorvantiUIControl::PointerDrag(QPointF)
{
    return false;
}

bool KorvantiUIControl::PointerUp(QPointF)
{
    return false;
}

void KorvantiUIControl::PointerPress(QPointF)
{
}

void KorvantiUIControl::PointerDoublePress(QPointF)
{
}

void KorvantiUIControl::PointerLongPress(QPointF)
{
}

void KorvantiUIControl::Resized()
{
}

void KorvantiUIControl::handleOpening()
{
    Opening();
    // After the subclass's Opening, so a size it sets there is what is recorded.
    m_lastSize = QSizeF(width(), height());
}

void KorvantiUIControl::handlePaint(QPainter &g, const QRegion &)
{
    Paint(g);
    const QSizeF now(width(), height());
    // Also true at a first paint with no recorded size. Storing the size before Resized keeps a
    // nested check from calling it again.
    if (!m_lastSize || *m_lastSize != now) {
        m_lastSize = now;
        Resized();
    }
}

void KorvantiUIControl::internal_ResizeDelegate()
{
    // No size is recorded before the control opens or first paints, so earlier size changes pass
    // without a Resized call.
    if (!m_lastSize)
        return;
    const QSizeF now(width(), height());
    if (*m_lastSize == now)
        return;
    m_lastSize = now;
    update();
    Resized();
}

void KorvantiUIControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    m_contextualClick = event->button() == Qt::RightButton;
    const bool wanted = m_pointer.mouseDown(event->position());
    m_pressButton = wanted ? event->button() : Qt::NoButton;
    // A refused press goes on to the parent, and with it its moves and release.
    event->setAccepted(wanted);
}

void KorvantiUIControl::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held ones in buttons() are tested against the
    // accepted press.
    if (m_pressButton == Qt::NoButton || !(event->buttons() & m_pressButton)) {
        event->ignore();
        return;
    }
    m_pointer.mouseDrag(event->position());
}

void KorvantiUIControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressButton == Qt::NoButton || event->button() != m_pressButton) {
        event->ignore();
        return;
    }
    // Cleared before mouseUp, so events handled while it runs, in a nested event loop for example,
    // find no press in progress.
    m_pressButton = Qt::NoButton;
    m_pointer.mouseUp(event->position());
}

void KorvantiUIControl::scheduleLongPress(int ms)
{
    m_longPressTimer.start(ms);
}

void KorvantiUIControl::cancelLongPress()
{
    m_longPressTimer.stop();
}

QImage KorvantiUIControl::BitmapForCaching(qreal width, qreal height, const QWidget *canvas)
{
    if (!canvas)
        return QImage();
    const qreal scale = canvas->devicePixelRatioF();
    // The logical size is cut to whole units before scaling: a width of 10.9 at scale 1.5 gives 10
    // * 1.5 = 15 pixels. The minimum of 1 keeps an empty area from giving a null image.
    QImage picture(qMax(1, int(int(width) * scale)), qMax(1, int(int(height) * scale)),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    // The pixels of a new QImage are uninitialised until filled.
    picture.fill(Qt::transparent);
    return picture;
}

QImage KorvantiUIControl::ColorizeImage(const QImage &picture, const QColor &colour)
{
    if (picture.isNull())
        return QImage();
    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(picture.devicePixelRatio());
    result.setDotsPerMeterX(picture.dotsPerMeterX());
    result.setDotsPerMeterY(picture.dotsPerMeterY());
    result.fill(colour);
    QPainter painter(&result);
    // Keeps the fill only as far as the picture is opaque: where its alpha is 128, an opaque
    // colour ends at about half alpha. The picture's own colours play no part.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, picture);
    return result;
}

void KorvantiUIControl::DrawGradient(QPainter &g, const QRectF &area, const QColor &start, const QColor &end,
                                     bool vertical)
{
    QLinearGradient gradient(area.topLeft(), vertical ? area.bottomLeft() : area.topRight());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    g.save();
    g.fillRect(area, gradient);
    g.restore();
}

int KorvantiUIControl::KeyCode(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        return 28;
    case Qt::Key_Right:
        return 29;
    case Qt::Key_Up:
        return 30;
    case Qt::Key_Down:
        return 31;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    default:
        break;
    }
    // Other keys give the first UTF-16 unit of their text, so a typed "a" gives 97; a key without
    // text, such as Shift, gives 0.
    const QString text = event->text();
    return text.isEmpty() ? 0 : int(text.at(0).unicode());
}

void KorvantiUIControl::LogUnhandledKey(int code)
{
    qCDebug(lcKorvantiKeys) << code;
}
