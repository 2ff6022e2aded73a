#pragma once

#include <QPointF>
#include <QtGlobal>

#include <functional>
#include <optional>

// One press of the pointer as the pointer model records it.
struct PointerPressRecord
{
    qint64 downTime = 0; // microseconds, at the press-down
    QPointF downPos;
    bool isDrag = false; // moved past the drag threshold at some point; never reset
    bool longPressed = false; // the long press was raised for this press
    std::optional<qint64> upTime; // microseconds; set at a release that became a press or nothing
    QPointF upPos;
};

// Turns raw mouse down, drag and up into six pointer events: down, drag, up,
// press, long press and double press. It knows nothing of widgets: a receiver
// gets the events and runs the long-press timer, and the clock is injected, so
// tests drive it with a fake clock.
class PointerModel
{
public:
    // Straight-line distance from the press-down position beyond which a move is a drag.
    static constexpr double DragThreshold = 10;
    // A press held this long without a drag raises a long press.
    static constexpr int LongPressDelayMs = 1000;
    // A release this soon (strictly) after its press-down is a press.
    static constexpr double PressLimitMs = 1000;
    // A release this soon (strictly) after the previous press-down is a double press.
    static constexpr double DoublePressLimitMs = 500;

    class Receiver
    {
    public:
        virtual ~Receiver() = default;
        // True takes the whole press: nothing more is recorded or raised for it.
        virtual bool pointerDown(QPointF pos) = 0;
        virtual void pointerDrag(QPointF pos) = 0;
        // True ends the handling of the release.
        virtual bool pointerUp(QPointF pos) = 0;
        virtual void pointerPress(QPointF pos) = 0;
        virtual void pointerDoublePress(QPointF pos) = 0;
        virtual void pointerLongPress(QPointF pos) = 0;
        // Run longPressDue() once after `ms`, unless cancelled first.
        virtual void scheduleLongPress(int ms) = 0;
        virtual void cancelLongPress() = 0;
    };

    // Microseconds of a monotonic clock; only differences are used.
    using Clock = std::function<qint64()>;

    explicit PointerModel(Receiver &receiver, Clock clock = systemMicroseconds);

    // A button went down. Returns whether the drags and the release of this
    // press are wanted.
    bool mouseDown(QPointF pos);

    // The pointer moved while the button is down.
    void mouseDrag(QPointF pos);

    // The button went up.
    void mouseUp(QPointF pos);

    // The scheduled long press is due.
    void longPressDue();

    const std::optional<PointerPressRecord> &pointerData() const { return m_current; }
    const std::optional<PointerPressRecord> &pointerLastData() const { return m_last; }
    std::optional<QPointF> longPressPosition() const { return m_longPressPosition; }
    bool longPressPending() const { return m_longPressPending; }

    // The process's monotonic microsecond clock.
    static qint64 systemMicroseconds();

private:
    void cancelLongPress();

    Receiver &m_receiver;
    Clock m_clock;
    std::optional<PointerPressRecord> m_current;
    std::optional<PointerPressRecord> m_last;
    std::optional<QPointF> m_longPressPosition;
    bool m_longPressPending = false;
};
