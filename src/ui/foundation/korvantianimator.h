#pragma once

#include "ui/foundation/baseobject.h"

#include <QList>
#include <QTimer>

#include <functional>
#include <memory>

class KorvantiAnimatorObject;
class KorvantiAnimatorOperation;
class KorvantiAnimatorKeyframe;

// The suite's tweening engine. Callers queue named operations (tweens) and
// keyframes (pauses); a 10 ms timer advances the operations before the first
// keyframe (the running segment), reporting start, progress and completion.
// Everything runs on the interface thread; handlers may call back in.
class KorvantiAnimator : public KorvantiSuite::BaseObject
{
    Q_OBJECT

public:
    enum class Easings : qint64 {
        Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut, QuartIn, QuartOut, QuartInOut,
        QuintIn, QuintOut, QuintInOut, SineIn, SineOut, SineInOut, ExpoIn, ExpoOut, ExpoInOut, CircIn,
        CircOut, CircInOut, ElasticIn, ElasticOut, ElasticInOut, BackIn, BackOut, BackInOut, BounceIn,
        BounceOut, BounceInOut
    };
    Q_ENUM(Easings)

    enum class States : qint64 { Stopped, Playing };
    Q_ENUM(States)

    using EntryRef = std::shared_ptr<KorvantiAnimatorObject>;
    using OperationRef = std::shared_ptr<KorvantiAnimatorOperation>;
    using KeyframeRef = std::shared_ptr<KorvantiAnimatorKeyframe>;
    // Microseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit KorvantiAnimator(QObject *parent = nullptr);
    ~KorvantiAnimator() override;

    // The curve of an easing value (start, end, fraction); linear for a value
    // that names no curve.
    static double ease(Easings easing, double start, double end, double t);

    // Queues `op`, or puts it in place of the queued operation of the same name
    // behind the last keyframe. With PreserveTimes the newcomer's length is
    // shortened by the time the replaced one had run. Null is ignored. Does not
    // start the timer.
    void AddAnimation(const OperationRef &op);

    // Appends a keyframe (a new one without name and wait for null).
    void AddKeyframe(const KeyframeRef &keyframe);

    // Completes `op` at the next tick that reaches it.
    void Cancel(const OperationRef &op);

    // Cancels every operation named `name` in the running segment (with
    // `currentOnly`) or in the whole queue; nothing for an empty name.
    void Cancel(const QString &name, bool currentOnly);

    // Completes the whole running segment at the next tick, bringing the
    // first keyframe to the head.
    void NextKeyframe();

    // The entry at `index`, or null outside the queue.
    EntryRef Operation(qint64 index) const;

    // The number of entries; with `currentOnly`, the running segment's.
    qint64 OperationCount(bool currentOnly) const;

    // Arms the timer for one tick after 10 ms; each tick re-arms it while
    // entries remain.
    void Play();

    // Completes every operation at the first tick that reaches it, with its
    // end value; keyframe waits still run their time.
    void Stop();

    States State() const { return m_animTimer.isActive() ? States::Playing : States::Stopped; }

    // Shorten a replacing operation by the time the replaced one had run.
    bool PreserveTimes = true;

    // Runs one tick; the timer calls it, tests call it with a fake clock.
    void animTimer_Action();

    // Replaces the clock (tests).
    void setClock(Clock clock);

Q_SIGNALS:
    void AnimationComplete(const KorvantiAnimator::OperationRef &op);
    void AnimationProgress(const KorvantiAnimator::OperationRef &op, double percent, double value);
    void AnimationStart(const KorvantiAnimator::OperationRef &op);
    void AtKeyframe(const KorvantiAnimator::KeyframeRef &keyframe);

private:
    qint64 animQueue_IndexOfKeyframe(const QString &name) const;
    qint64 animQueue_IndexOf(const KorvantiAnimator::OperationRef &op) const;
    qint64 runningSegmentEnd() const; // one past the running segment's last entry
    void advance();
    void remove(const EntryRef &entry);

    QList<EntryRef> m_animQueue;
    QTimer m_animTimer;
    Clock m_clock;
    bool m_doCancel = false;
    double m_keyframeStart = -1;
};
