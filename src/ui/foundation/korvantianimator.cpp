/*
 * Runs a queue of tweens and pauses from a timer that is armed anew after each tick. A tick first
 * deals with a keyframe at the head of the queue, then walks the operations before the first
 * remaining keyframe, turning elapsed time into an eased value and emitting it. Cancelling and
 * stopping only set flags, which the next tick to reach an operation acts on. Handlers run inside
 * the tick and may change the queue, so entries are removed by identity, not by index.
 */
#include "ui/foundation/korvantianimator.h"

#include "ui/foundation/korvantianimatorkeyframe.h"
#include "ui/foundation/korvantianimatoroperation.h"
#include "ui/foundation/korvantieasing.h"
#include "ui/foundation/pointermodel.h"

#include <QLoggingCategory>

#include <array>
#include <cmath>

Q_LOGGING_CATEGORY(lcKorvantiAnimator, "marvolin.ui.animator", QtInfoMsg)

namespace {

using Curve = double (*)(double, double, double);

// The order must match Easings, because ease() uses the enumerator's number as the index:
// CubicInOut is 6, and so is its curve here.
constexpr std::array<Curve, 31> EasingFunctions = {
    KorvantiEasing::easeLinear,      KorvantiEasing::easeQuadIn,      KorvantiEasing::easeQuadOut,
    KorvantiEasing::easeQuadInOut,   KorvantiEasing::easeCubicIn,     KorvantiEasing::easeCubicOut,
    KorvantiEasing::easeCubicInOut,  KorvantiEasing::easeQuartIn,     KorvantiEasing::easeQuartOut,
    KorvantiEasing::easeQuartInOut,  KorvantiEasing::easeQuintIn,     KorvantiEasing::easeQuintOut,
    KorvantiEasing::easeQuintInOut,  KorvantiEasing::easeSineIn,      KorvantiEasing::easeSineOut,
    KorvantiEasing::easeSineInOut,   KorvantiEasing::easeExpoIn,      KorvantiEasing::easeExpoOut,
    KorvantiEasing::easeExpoInOut,   KorvantiEasing::easeCircIn,      KorvantiEasing::easeCircOut,
    KorvantiEasing::easeCircInOut,   KorvantiEasing::easeElasticIn,   KorvantiEasing::easeElasticOut,
    KorvantiEasing::easeElasticInOut, KorvantiEasing::easeBackIn,     KorvantiEasing::easeBackOut,
    KorvantiEasing::easeBackInOut,   KorvantiEasing::easeBounceIn,    KorvantiEasing::easeBounceOut,
    KorvantiEasing::easeBounceInOut,
};

constexpr int TickMs = 10;

} // namespace

KorvantiAnimatorKeyframe::KorvantiAnimatorKeyframe(const QString &name, qint64 waitTime)
    : WaitTime(waitTime)
{
    Name = name;
}

KorvantiAnimatorOperation::KorvantiAnimatorOperation(const QString &name, double valueStart, double valueEnd,
                                                     double length, KorvantiAnimator::Easings easing)
    : m_easing(easing)
    , m_endValue(valueEnd)
    , m_length(qint64(std::trunc(length)))
    , m_startValue(valueStart)
{
    Name = name;
}

KorvantiAnimator::KorvantiAnimator(QObject *parent)
    : KorvantiSuite::BaseObject(parent)
    , m_clock(PointerModel::systemMicroseconds)
{
    // A single shot lets animTimer_Action() arm the next tick once its work is done, so slow
    // handlers delay ticks instead of piling them up.
    m_animTimer.setSingleShot(true);
    m_animTimer.setInterval(TickMs);
    connect(&m_animTimer, &QTimer::timeout, this, &KorvantiAnimator::animTimer_Action);
}

KorvantiAnimator::~KorvantiAnimator()
{
    m_animTimer.stop();
    m_animQueue.clear();
}

double KorvantiAnimator::ease(Easings easing, double start, double end, double t)
{
    const auto index = qint64(easing);
    if (index < 0 || index >= qint64(EasingFunctions.size()))
        return KorvantiEasing::easeLinear(start, end, t);
    return EasingFunctions[size_t(index)](start, end, t);
}

// Start times already taken are not converted, so both clocks must share a scale if anything is
// running.
void KorvantiAnimator::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 KorvantiAnimator::animQueue_IndexOfKeyframe(const QString &name) const
{
    for (qint64 i = 0; i < m_animQueue.size(); ++i) {
        const auto *keyframe = dynamic_cast<const KorvantiAnimatorKeyframe *>(m_animQueue.at(i).get());
        // An empty name matches any keyframe, which is how runningSegmentEnd() finds the first
        // one.
        if (keyframe && (name.isEmpty() || keyframe->Name.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

qint64 KorvantiAnimator::animQueue_IndexOf(const KorvantiAnimator::OperationRef &op) const
{
    if (!op)
        return -1;
    // Only operations behind the last keyframe can be replaced.
    for (qint64 i = m_animQueue.size() - 1; i >= 0; --i) {
        const auto *queued = dynamic_cast<const KorvantiAnimatorOperation *>(m_animQueue.at(i).get());
        // Meeting a keyframe ends the search. In a queue of fade, keyframe, move, a new "move"
        // finds index 2, but a new "fade" finds nothing and is appended.
        if (!queued)
            return -1;
        if (queued->Name.compare(op->Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qint64 KorvantiAnimator::runningSegmentEnd() const
{
    const qint64 keyframe = animQueue_IndexOfKeyframe(QString());
    // A keyframe at the head gives 0, so no operation runs while it waits.
    return keyframe >= 0 ? keyframe : m_animQueue.size();
}

void KorvantiAnimator::AddAnimation(const KorvantiAnimator::OperationRef &op)
{
    if (!op)
        return;
    const qint64 index = animQueue_IndexOf(op);
    if (index < 0) {
        m_animQueue.append(op);
        return;
    }
    // The clock counts microseconds and lengths are milliseconds. If the replaced operation has
    // run 100 ms, a newcomer of 250 ms keeps 150; one that has not started takes nothing off. The
    // result can be negative, which advance() treats as complete once time has passed.
    if (PreserveTimes) {
        const auto *queued = static_cast<const KorvantiAnimatorOperation *>(m_animQueue.at(index).get());
        const double elapsed = queued->StartTime() == 0 ? 0 : (double(m_clock()) - queued->StartTime()) / 1000.0;
        op->setLength(qint64(std::trunc(double(op->Length()) - elapsed)));
    }
    // The replaced operation leaves the queue without an AnimationComplete.
    m_animQueue[index] = op;
}

void KorvantiAnimator::AddKeyframe(const KeyframeRef &keyframe)
{
    m_animQueue.append(keyframe ? keyframe : std::make_shared<KorvantiAnimatorKeyframe>());
}

void KorvantiAnimator::Cancel(const KorvantiAnimator::OperationRef &op)
{
    // The entry stays queued until a tick reports its end value and removes it.
    if (op)
        op->Cancel = true;
}

void KorvantiAnimator::Cancel(const QString &name, bool currentOnly)
{
    if (name.isEmpty())
        return;
    const qint64 end = currentOnly ? runningSegmentEnd() : m_animQueue.size();
    for (qint64 i = 0; i < end; ++i) {
        auto op = std::dynamic_pointer_cast<KorvantiAnimatorOperation>(m_animQueue.at(i));
        if (op && op->Name.compare(name, Qt::CaseInsensitive) == 0)
            Cancel(op);
    }
}

void KorvantiAnimator::NextKeyframe()
{
    const qint64 end = runningSegmentEnd();
    for (qint64 i = 0; i < end; ++i) {
        if (auto op = std::dynamic_pointer_cast<KorvantiAnimatorOperation>(m_animQueue.at(i)))
            op->Cancel = true;
    }
}

KorvantiAnimator::EntryRef KorvantiAnimator::Operation(qint64 index) const
{
    if (index < 0 || index >= m_animQueue.size())
        return nullptr;
    return m_animQueue.at(index);
}

qint64 KorvantiAnimator::OperationCount(bool currentOnly) const
{
    return currentOnly ? runningSegmentEnd() : m_animQueue.size();
}

void KorvantiAnimator::Play()
{
    // Starting a running timer restarts it, so the next tick comes 10 ms after this call.
    m_animTimer.start(TickMs);
}

void KorvantiAnimator::Stop()
{
    // The flag stays set until a tick leaves the queue empty, so operations added before then also
    // complete at their first tick.
    m_doCancel = true;
}

void KorvantiAnimator::remove(const EntryRef &entry)
{
    // Does nothing if a handler has already replaced the entry, so the replacement stays queued.
    m_animQueue.removeOne(entry);
}

void KorvantiAnimator::animTimer_Action()
{
    try {
        advance();
    } catch (...) {
        // A failing handler ends this tick's work; the rest of the running
        // segment goes on at the next tick.
        qCDebug(lcKorvantiAnimator) << "a tick ended early on an error";
    }
    if (m_animQueue.isEmpty()) {
        // A handler may have called Play() during the tick, so the timer can be active here.
        m_animTimer.stop();
        m_doCancel = false;
    } else {
        m_animTimer.start(TickMs);
    }
}

void KorvantiAnimator::advance()
{
    if (!m_animQueue.isEmpty()) {
        if (auto keyframe = std::dynamic_pointer_cast<KorvantiAnimatorKeyframe>(m_animQueue.constFirst())) {
            // A start of -1 means the wait has not begun. AtKeyframe is emitted before the time is
            // taken, so time spent in its handlers does not count towards the wait.
            if (keyframe->WaitTime > 0 && m_keyframeStart == -1) {
                Q_EMIT AtKeyframe(keyframe);
                m_keyframeStart = double(m_clock());
            } else if (keyframe->WaitTime > 0) {
                // The wait is only checked at ticks, so it can run over by a tick or more. Once
                // the keyframe is removed, the loop below starts the entries behind it in this
                // same tick.
                if ((double(m_clock()) - m_keyframeStart) / 1000.0 >= double(keyframe->WaitTime)) {
                    remove(keyframe);
                    m_keyframeStart = -1;
                }
            } else {
                Q_EMIT AtKeyframe(keyframe);
                remove(keyframe);
                m_keyframeStart = -1;
            }
        }
    }

    // Newest first; handlers may append, which the next tick picks up.
    for (qint64 i = runningSegmentEnd() - 1; i >= 0; --i) {
        // A handler that runs a tick itself can shorten the queue during this walk.
        if (i >= m_animQueue.size())
            continue;
        auto op = std::dynamic_pointer_cast<KorvantiAnimatorOperation>(m_animQueue.at(i));
        if (!op)
            continue;
        // Waiting for the first tick keeps time spent behind a keyframe out of the tween.
        if (op->StartTime() == 0)
            op->setStartTime(double(m_clock()));
        const double elapsed = (double(m_clock()) - op->StartTime()) / 1000.0;
        // A zero length that has not yet run any time would be 0 / 0.
        const double progress = elapsed == 0 && op->Length() == 0 ? 0 : elapsed / double(op->Length());
        if (!op->hasStarted) {
            op->hasStarted = true;
            Q_EMIT AnimationStart(op);
        }
        // Computed after AnimationStart, so a start value set by its handler already counts in
        // this tick.
        const double value = ease(op->Easing(), op->ValueStart(), op->ValueEnd(), progress);
        // A zero length gives an infinite progress as soon as any time has passed, and a negative
        // length a negative one; both complete here.
        const bool complete = value == op->ValueEnd() || progress >= 1 || progress < 0 || m_doCancel || op->Cancel;
        if (complete) {
            // The end value is sent whatever the curve gave, but the percentage is not capped: 210
            // ms into a length of 200 reports 105, and a cancel at 50 ms reports 25.
            Q_EMIT AnimationProgress(op, progress * 100, op->ValueEnd());
            // Removed before AnimationComplete, so a handler that queues a successor of the same
            // name does not find the finished operation and have its length shortened.
            remove(op);
            Q_EMIT AnimationComplete(op);
        } else {
            Q_EMIT AnimationProgress(op, progress * 100, value);
        }
    }
}
