#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// What an exception that escaped an event handler, slot or deferred call carried.
struct UnhandledError
{
    QString typeName;
    QString message;
    int errorNumber = 0;
    // The routines on the call stack, innermost first: where the error was
    // raised when it recorded that (RuntimeException), else where it was
    // caught.
    QStringList stack;

    // The status the program ends with for this error: its number, or 1 when
    // the number would read as 0 (a crash is never a success).
    int exitStatus() const { return (errorNumber & 0xff) != 0 ? errorNumber : 1; }
};

// The one place where escaped exceptions end up. The application replaces the
// handler with its own (the error-report window); until then, and in tests that
// do not replace it, the default prints the error and ends the process with a
// status that is not 0, since a crash is never a success.
namespace UnhandledExceptions {

using Handler = std::function<void(const UnhandledError &)>;

// Installs a handler; an empty one restores the default. Returns the previous one.
Handler setHandler(Handler handler);

// Hands the current exception (call inside a catch block) to the handler.
void reportCurrent();

// Describes an exception pointer without rethrowing it to the caller.
UnhandledError describe(std::exception_ptr error);

// Runs `work`, routing anything it throws to the handler.
void guard(const std::function<void()> &work);

// How many errors reached a handler in this process.
int reportedCount();

// The status the process ends with when its event loop returned
// `loopStatus`: never 0 once an error was reported, whatever asked the loop
// to end afterwards.
int exitStatus(int loopStatus);

} // namespace UnhandledExceptions
