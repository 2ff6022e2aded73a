#pragma once

#include "diff/diffrange.h"
#include "diff/linediff.h"

#include <QFont>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

// One build of the diff pane's rows: computed on a worker of the global
// thread pool from a copy of the inputs, and handed to a receiver on the
// receiver's thread by posted calls, until the receiver abandons it. Posts
// happen under a lock that abandon() takes too, so none reaches a receiver
// that has abandoned the build or is being destroyed.
class DiffBuild : public std::enable_shared_from_this<DiffBuild>
{
public:
    // Computes the rows on the worker. Returns nothing when `stop` became true.
    using Builder = std::function<std::optional<QList<DiffRange>>(
        const LineDiff::Input &input, const LineDiff::Progress &progress, const std::atomic<bool> *stop)>;

    // The rows, with what painting needs of all of them, measured once here.
    struct Result
    {
        QList<DiffRange> rows;
        QList<std::pair<qsizetype, qsizetype>> movePairs; // LineDiff::movePairs
        double contentWidth = 0;                          // the widest row's text and its margin, in `font`
        qint64 largestNumber = 1;                         // the largest line number the gutter shows
    };

    // Where a build reports, each called on `context`'s thread: its progress
    // (0 to 1) any number of times, then either its rows or why it failed.
    struct Receiver
    {
        QObject *context = nullptr;
        std::function<void(double progress)> progress;
        std::function<void(Result &result)> finished;
        std::function<void(const QString &reason)> failed;
    };

    // Starts a build. The receiver hears from it until abandon().
    static std::shared_ptr<DiffBuild> start(LineDiff::Input input, Builder builder, QFont font, Receiver receiver);

    // Stops the build: it stops at its next check, and nothing more reaches
    // the receiver, not even what it posted before and was not delivered.
    void abandon();

private:
    explicit DiffBuild(Receiver receiver);
    void run(const LineDiff::Input &input, const Builder &builder, const QFont &font);
    void post(std::function<void(const Receiver &)> report);

    QMutex m_mutex;
    Receiver m_receiver; // its context cleared when abandoned
    std::atomic<bool> m_stop = false;
};
