#pragma once

#include "platform/unhandledexceptions.h"

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <type_traits>
#include <utility>

// Runs `work` on a worker thread of the shared pool and hands its result to
// `report` on `context`'s thread, by a queued signal, once it is done. The
// report is dropped when `context` has gone first: the work itself runs to
// its end, so it must own (copy) everything it reads and report only through
// its result. An exception `report` throws (or `work` threw) goes to
// UnhandledExceptions.
template <typename Work, typename Report>
void callOnWorker(QObject *context, Work work, Report report)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, report = std::move(report)]() {
        watcher->deleteLater();
        UnhandledExceptions::guard([&]() { report(watcher->result()); });
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
