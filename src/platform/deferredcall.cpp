/*
 * Hands the work to a single-shot timer tied to the context, run guarded.
 */
#include "platform/deferredcall.h"

#include "platform/unhandledexceptions.h"

#include <QTimer>

void deferCall(QObject *context, int delayMs, std::function<void()> work)
{
    QTimer::singleShot(delayMs, context, [work = std::move(work)]() {
        UnhandledExceptions::guard(work);
    });
}
