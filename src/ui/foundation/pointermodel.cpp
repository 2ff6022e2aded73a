#include "ui/foundation/pointermodel.h"

#include <QElapsedTimer>
#include <QLineF>

PointerModel::PointerModel(Receiver &receiver, Clock clock)
    : m_receiver(receiver)
    , m_clock(std::move(clock))
{
}

qint64 PointerModel::systemMicroseconds()
{
    static const QElapsedTimer started = []() {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.nsecsElapsed() / 1000;
}

bool PointerModel::mouseDown(QPointF pos)
{
    if (m_receiver.pointerDown(pos))
        return false;
    // A press whose release never came (the grab was lost) ends here.
    cancelLongPress();
    m_last = std::move(m_current);
    m_current = PointerPressRecord{m_clock(), pos, false, false, std::nullopt, QPointF()};
    m_longPressPosition = pos;
    m_longPressPending = true;
    m_receiver.scheduleLongPress(LongPressDelayMs);
    return true;
}

void PointerModel::mouseDrag(QPointF pos)
{
    if (!m_current)
        return;
    if (QLineF(m_current->downPos, pos).length() <= DragThreshold)
        return;
    cancelLongPress();
    m_current->isDrag = true;
    m_receiver.pointerDrag(pos);
}

void PointerModel::mouseUp(QPointF pos)
{
    cancelLongPress();
    if (m_receiver.pointerUp(pos))
        return;
    const qint64 now = m_clock();
    // Measured from the previous press-down, whatever that press became.
    if (m_last && m_current && !m_current->isDrag && (now - m_last->downTime) / 1000.0 < DoublePressLimitMs) {
        m_receiver.pointerDoublePress(pos);
        return;
    }
    if (!m_current)
        return;
    m_current->upTime = now;
    m_current->upPos = pos;
    // A timer may run a little before the clock shows the full delay; a press
    // that was reported as a long press is never also a press.
    if (!m_current->isDrag && !m_current->longPressed && (now - m_current->downTime) / 1000.0 < PressLimitMs)
        m_receiver.pointerPress(m_current->upPos);
}

void PointerModel::longPressDue()
{
    if (!m_longPressPending || !m_longPressPosition)
        return;
    m_longPressPending = false;
    if (m_current)
        m_current->longPressed = true;
    m_receiver.pointerLongPress(*m_longPressPosition);
}

void PointerModel::cancelLongPress()
{
    if (!m_longPressPending)
        return;
    m_longPressPending = false;
    m_receiver.cancelLongPress();
}
