#pragma once

#include <QObject>
#include <functional>

// Runs `work` later on the interface thread (after `delayMs`, 0 for "as soon as
// the event loop gets to it"). The call is dropped when `context` is destroyed
// first; an exception it throws goes to UnhandledExceptions.
void deferCall(QObject *context, int delayMs, std::function<void()> work);
