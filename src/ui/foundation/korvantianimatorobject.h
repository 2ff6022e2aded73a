#pragma once

#include <QString>
#include <QVariant>

// An entry of the animator's queue: a tween or a pause. Entries are shared:
// the queue holds one reference, callers and event handlers may hold others.
class KorvantiAnimatorObject
{
public:
    virtual ~KorvantiAnimatorObject() = default;

    // The key for replacement and cancellation, compared ignoring letter case.
    QString Name;

    // For the caller's use; the animator never reads it.
    QVariant Tag;
};
