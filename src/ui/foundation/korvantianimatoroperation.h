#pragma once

#include "ui/foundation/korvantianimator.h"
#include "ui/foundation/korvantianimatorobject.h"

// One tween: a value from ValueStart to ValueEnd over Length milliseconds
// along an easing curve. Its start time is taken at its first tick.
class KorvantiAnimatorOperation : public KorvantiAnimatorObject
{
public:
    // The length is cut to whole milliseconds toward zero.
    KorvantiAnimatorOperation(const QString &name, double valueStart, double valueEnd, double length,
                              KorvantiAnimator::Easings easing);

    KorvantiAnimator::Easings Easing() const { return m_easing; }
    double ValueStart() const { return m_startValue; }
    double ValueEnd() const { return m_endValue; }
    qint64 Length() const { return m_length; }
    // Microseconds of the animator's clock at the first tick; 0 until then.
    double StartTime() const { return m_startTime; }

    void setLength(qint64 milliseconds) { m_length = milliseconds; }
    void setStartTime(double microseconds) { m_startTime = microseconds; }
    void setValueStart(double value) { m_startValue = value; }

    // Completes the operation at the next tick that reaches it.
    bool Cancel = false;
    // Set by the first tick.
    bool hasStarted = false;

private:
    KorvantiAnimator::Easings m_easing = KorvantiAnimator::Easings::Linear;
    double m_endValue = 0;
    qint64 m_length = 250;
    double m_startTime = 0;
    double m_startValue = 0;
};
