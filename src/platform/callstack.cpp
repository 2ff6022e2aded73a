#include "platform/callstack.h"

#include <QFileInfo>

#if __has_include(<execinfo.h>) && __has_include(<dlfcn.h>) && __has_include(<cxxabi.h>)
#define MARVOLIN_HAS_BACKTRACE 1
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace CallStack {

Q_NEVER_INLINE QList<quintptr> capture(int skip)
{
    QList<quintptr> frames;
#ifdef MARVOLIN_HAS_BACKTRACE
    void *addresses[64];
    const int count = ::backtrace(addresses, 64);
    // The walk starts with this routine's own frame, and with any that stand
    // between it and backtrace() (a sanitizer's stand-in for backtrace(), for
    // one): the caller's frame is the first to hold the address this
    // routine returns to.
    const void *caller = __builtin_return_address(0);
    int first = 1;
    for (int i = 0; i < count; ++i) {
        if (addresses[i] == caller) {
            first = i;
            break;
        }
    }
    for (int i = first + qMax(0, skip); i < count; ++i)
        frames.append(reinterpret_cast<quintptr>(addresses[i]));
#else
    Q_UNUSED(skip);
#endif
    return frames;
}

QStringList describe(const QList<quintptr> &frames)
{
    QStringList lines;
    for (const quintptr address : frames) {
#ifdef MARVOLIN_HAS_BACKTRACE
        Dl_info info{};
        // A return address points just past its call: one byte back lies in
        // the calling routine, also when the call was its last instruction.
        if (::dladdr(reinterpret_cast<void *>(address - 1), &info) != 0) {
            if (info.dli_sname) {
                int status = 0;
                char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                lines << QString::fromLocal8Bit(status == 0 && demangled ? demangled : info.dli_sname);
                std::free(demangled);
                continue;
            }
            if (info.dli_fname) {
                const quintptr offset = address - reinterpret_cast<quintptr>(info.dli_fbase);
                lines << QStringLiteral("%1+0x%2").arg(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName())
                             .arg(offset, 0, 16);
                continue;
            }
        }
#endif
        lines << QStringLiteral("0x%1").arg(address, 0, 16);
    }
    return lines;
}

} // namespace CallStack
