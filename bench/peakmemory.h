#pragma once

// The process's peak memory, as the kernel records it, for benchmarks that
// report what one piece of work adds at its peak.
#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace PeakMemory {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline qint64 statusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resets the kernel's record of the peak resident size to the current size.
inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The memory `work` adds at its peak to what the process holds, in KiB; -1
// when the kernel does not say.
template<typename Work>
qint64 addedPeakKib(Work &&work)
{
    malloc_trim(0);
    const bool known = resetPeak();
    const qint64 before = statusKib("VmRSS:");
    work();
    return known ? statusKib("VmHWM:") - before : -1;
}

} // namespace PeakMemory
