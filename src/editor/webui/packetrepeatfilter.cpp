/*
 * Drops identical packets that follow closely on an accepted one, using a tick clock.
 */
#include "editor/webui/packetrepeatfilter.h"

#include <QElapsedTimer>

bool PacketRepeatFilter::accept(const QString &packet, qint64 nowTicks)
{
    if (packet == m_lastPacket && nowTicks - m_lastTicks < repeatTicks)
        return false;
    m_lastPacket = packet;
    m_lastTicks = nowTicks;
    return true;
}

qint64 PacketRepeatFilter::currentTicks()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    // Multiplying before dividing keeps the precision: 334 ms give 20 ticks, 333 ms give 19.
    return clock.elapsed() * 60 / 1000;
}
