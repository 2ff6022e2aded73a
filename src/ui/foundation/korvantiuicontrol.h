#pragma once

#include "ui/foundation/basecanvas.h"
#include "ui/foundation/pointermodel.h"

#include <QImage>
#include <QSizeF>
#include <QTimer>

#include <optional>

class QKeyEvent;

// Base of the suite's owner-drawn controls that react to the pointer. Raw
// mouse presses, moves and releases become the pointer events of PointerModel
// (subclasses see only those, never the raw mouse events of a press), painting
// reaches the subclass as Paint(g), and a change of size is reported as
// Resized() after the first paint at the new size.
class KorvantiUIControl : public KorvantiSuite::BaseCanvas, private PointerModel::Receiver
{
    Q_OBJECT

public:
    explicit KorvantiUIControl(QWidget *parent = nullptr);

    // The size as last seen: recorded after opening, updated by painting.
    std::optional<QSizeF> lastSize() const { return m_lastSize; }

    // The resize check, for a host that watches the size between paints (a
    // timer, say): once the control has opened, a size that differs from
    // lastSize() is recorded, a repaint is requested and Resized() is raised.
    void internal_ResizeDelegate();

    // The press records, for subclasses and tests.
    const PointerModel &pointerModel() const { return m_pointer; }

    // A picture for off-screen drawing of w x h points at the backing scale of
    // the canvas's window; null without a canvas.
    static QImage BitmapForCaching(qreal width, qreal height, const QWidget *canvas);

    // The shape of `picture` in one colour; null for a null picture.
    static QImage ColorizeImage(const QImage &picture, const QColor &colour);

    // Fills `area` with a linear gradient from `start` at the top-left corner to
    // `end` at the bottom-left (vertical) or top-right corner.
    static void DrawGradient(QPainter &g, const QRectF &area, const QColor &start, const QColor &end,
                             bool vertical);

protected:
    // Raised at every paint with a painter over the whole control.
    virtual void Paint(QPainter &g);

    // A press went down. True takes the whole press: no drag, release, press,
    // long press or double press follows for it.
    virtual bool PointerDown(QPointF pos);

    // The pointer moved more than the drag threshold away from the press-down
    // position. The result is not used.
    virtual bool PointerDrag(QPointF pos);

    // The press was released. True ends the handling of the release.
    virtual bool PointerUp(QPointF pos);

    // A short release without a drag that is not a double press.
    virtual void PointerPress(QPointF pos);

    // A release soon after the previous press-down.
    virtual void PointerDoublePress(QPointF pos);

    // The press was held without moving for the long-press delay.
    virtual void PointerLongPress(QPointF pos);

    // The control was painted at a new size.
    virtual void Resized();

    // Whether the current press is a contextual (secondary-button) click.
    bool IsContextualClick() const { return m_contextualClick; }

    // The character code of a key: 28 to 31 for the arrows (left, right, up,
    // down), 13 for Return and Enter, 32 for Space, 27 for Escape, 9 for Tab, 8
    // for Backspace, else the first character the key types (0 for none).
    static int KeyCode(const QKeyEvent *event);

    // Writes the code of a key the control leaves alone to the debug log.
    static void LogUnhandledKey(int code);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleOpening() override;
    void handlePaint(QPainter &g, const QRegion &areas) override;

    bool pointerDown(QPointF pos) override { return PointerDown(pos); }
    void pointerDrag(QPointF pos) override { PointerDrag(pos); }
    bool pointerUp(QPointF pos) override { return PointerUp(pos); }
    void pointerPress(QPointF pos) override { PointerPress(pos); }
    void pointerDoublePress(QPointF pos) override { PointerDoublePress(pos); }
    void pointerLongPress(QPointF pos) override { PointerLongPress(pos); }
    void scheduleLongPress(int ms) override;
    void cancelLongPress() override;

    PointerModel m_pointer;
    QTimer m_longPressTimer;
    std::optional<QSizeF> m_lastSize;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_contextualClick = false;
};
