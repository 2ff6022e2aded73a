#pragma once

#include <QString>
#include <exception>
#include <functional>

// What an exception that escaped an event handler, slot or deferred call carried.
struct UnhandledError
{
    QString typeName;
    QString message;
    int errorNumber = 0;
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

} // namespace UnhandledExceptions
