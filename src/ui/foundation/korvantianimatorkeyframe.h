#pragma once

#include "ui/foundation/korvantianimatorobject.h"

// A pause in the animator's queue: the entries behind it wait until it has
// reached the head of the queue and WaitTime milliseconds have passed.
class KorvantiAnimatorKeyframe : public KorvantiAnimatorObject
{
public:
    KorvantiAnimatorKeyframe() = default;
    KorvantiAnimatorKeyframe(const QString &name, qint64 waitTime);

    qint64 WaitTime = 0; // milliseconds
};
