#pragma once

#include <QString>
#include <QtGlobal>

// Keeps a burst of identical page packets from reaching the control more than
// once per third of a second. Times are ticks (60 a second); the caller passes
// the clock in, so tests can drive it.
class PacketRepeatFilter
{
public:
    // A packet within this many ticks of the identical last accepted one is a repeat.
    static constexpr qint64 repeatTicks = 20;

    // Whether `packet` at `nowTicks` goes on. A repeat is dropped and leaves the
    // remembered time alone, so a steady stream still gets through every 20
    // ticks. Packets compare exactly: a change of letter case is a new packet.
    bool accept(const QString &packet, qint64 nowTicks);

    // The system tick count: ticks since an arbitrary, fixed start.
    static qint64 currentTicks();

private:
    QString m_lastPacket;
    qint64 m_lastTicks = 0;
};
