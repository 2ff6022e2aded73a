/*
 * Runs a diff build on the global thread pool and hands its outcome to the receiver through queued
 * calls. run() builds the rows, measures them and posts progress, then finished or failed. The
 * mutex orders post() against abandon(), which clears the context and sets m_stop, so the work can
 * end early and reports still queued are dropped.
 */
#include "diff/diffbuild.h"

#include "diff/diffgeometry.h"
#include "platform/runtimeexception.h"

#include <QFontMetricsF>
#include <QMetaObject>
#include <QThreadPool>

DiffBuild::DiffBuild(Receiver receiver)
    : m_receiver(std::move(receiver))
{
}

std::shared_ptr<DiffBuild> DiffBuild::start(LineDiff::Input input, Builder builder, QFont font, Receiver receiver)
{
    // post() uses shared_from_this(), so a shared_ptr must own the object before the task starts.
    // The copy captured by the task keeps the build alive if the caller lets go of its own.
    std::shared_ptr<DiffBuild> build(new DiffBuild(std::move(receiver)));
    QThreadPool::globalInstance()->start(
        [build, input = std::move(input), builder = std::move(builder), font = std::move(font)] {
            build->run(input, builder, font);
        });
    return build;
}

void DiffBuild::abandon()
{
    // With the lock held, post() cannot be between testing the context and queuing on it, so
    // nothing more is queued once this returns.
    QMutexLocker lock(&m_mutex);
    m_receiver.context = nullptr;
    m_stop = true;
}

// Hands a report to the receiver on its thread, unless it has abandoned this
// build by then (which also stops it) or is gone.
void DiffBuild::post(std::function<void(const Receiver &)> report)
{
    QMutexLocker lock(&m_mutex);
    if (!m_receiver.context)
        return;
    QMetaObject::invokeMethod(
        m_receiver.context,
        [build = shared_from_this(), report = std::move(report)] {
            // The mutex is not held during delivery, so a report may itself call abandon() without
            // deadlock.
            if (build->m_receiver.context)
                report(build->m_receiver);
        },
        Qt::QueuedConnection);
}

void DiffBuild::run(const LineDiff::Input &input, const Builder &builder, const QFont &font)
{
    // An exception that left a pool task would end the program, so each one becomes a failed
    // report.
    try {
        const auto progress = [this](double value) {
            post([value](const Receiver &receiver) { receiver.progress(value); });
        };
        auto rows = builder(input, progress, &m_stop);
        // A missing result or a stop ends quietly, with neither finished nor failed posted.
        if (!rows || m_stop)
            return;

        // Shared because std::function copies what it captures: only the pointer is copied, not
        // the rows.
        auto result = std::make_shared<Result>();
        result->rows = std::move(*rows);
        result->largestNumber = DiffGeometry::largestLineNumber(result->rows);
        // The widest row sets the horizontal scroll range.
        const QFontMetricsF metrics(font);
        const double widest = LineDiff::widestText(
            result->rows, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); },
            // Text is at most twice the widest glyph per character, wide characters included.
            2 * metrics.maxWidth(), &m_stop);
        result->contentWidth = result->rows.isEmpty() ? 0 : widest + DiffGeometry::TextMargin;
        result->movePairs = LineDiff::movePairs(result->rows);

        post([result](const Receiver &receiver) { receiver.finished(*result); });
    } catch (const RuntimeException &error) {
        post([message = error.message()](const Receiver &receiver) { receiver.failed(message); });
    } catch (const std::exception &error) {
        post([message = QString::fromLocal8Bit(error.what())](const Receiver &receiver) { receiver.failed(message); });
    } catch (...) {
        post([](const Receiver &receiver) { receiver.failed(QStringLiteral("unknown error")); });
    }
}
