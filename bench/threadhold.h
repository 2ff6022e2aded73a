#pragma once

// The longest gap between the ticks of a 5 ms timer of the program's thread
// (where typing and painting go), from construction or the last restart on.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class ThreadHold
{
public:
    ThreadHold()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { tick(); });
        m_timer.start(5);
    }
    double longest()
    {
        tick();
        return m_longest;
    }
    void restart()
    {
        m_last = m_clock.nsecsElapsed() / 1e6;
        m_longest = 0;
    }

private:
    void tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QElapsedTimer m_clock;
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};
