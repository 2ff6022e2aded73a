/*
 * Turns an exception caught by guard(), or by a caller's own catch block, into an UnhandledError
 * and passes it to the installed handler. The handler, the busy flag and the count are
 * function-local statics shared by the whole process. An error reported while a handler is still
 * running goes to the default handler, which ends the process.
 */
#include "platform/unhandledexceptions.h"

#include "platform/callstack.h"
#include "platform/runtimeexception.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace UnhandledExceptions {
namespace {

void defaultHandler(const UnhandledError &error)
{
    std::fprintf(stderr, "Unhandled %s: %s (error %d)\n", qPrintable(error.typeName),
                 qPrintable(error.message), error.errorNumber);
    // _Exit runs no static destructors or atexit handlers and may not flush streams, so this is
    // done first.
    std::fflush(stderr);
    std::_Exit(error.exitStatus());
}

Handler &currentHandler()
{
    static Handler handler = defaultHandler;
    return handler;
}

// Guards against a handler that throws itself: that error goes to the default.
bool &reporting()
{
    static bool busy = false;
    return busy;
}

int &reported()
{
    static int count = 0;
    return count;
}

} // namespace

Handler setHandler(Handler handler)
{
    Handler previous = currentHandler();
    currentHandler() = handler ? std::move(handler) : Handler(defaultHandler);
    return previous;
}

UnhandledError describe(std::exception_ptr error)
{
    UnhandledError result;
    try {
        // Rethrowing is how the exception's type is found, so the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const RuntimeException &e) {
        result.typeName = QStringLiteral("RuntimeException");
        result.message = e.message();
        result.errorNumber = e.errorNumber();
        result.stack = CallStack::describe(e.stack());
    } catch (const std::exception &e) {
        result.typeName = QString::fromLatin1(typeid(e).name());
        result.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.typeName = QStringLiteral("unknown exception");
    }
    return result;
}

void reportCurrent()
{
    UnhandledError error = describe(std::current_exception());
    if (error.stack.isEmpty())
        error.stack = CallStack::describe(CallStack::capture(1));
    // Counted before the handler runs, so a handler that asks for exitStatus() already sees this
    // error.
    ++reported();
    // Reached when the running handler leads to another report, for instance through work it
    // passes to guard().
    if (reporting()) {
        defaultHandler(error);
        return;
    }
    reporting() = true;
    try {
        currentHandler()(error);
    } catch (...) {
        reporting() = false;
        // In this block the current exception is the one the handler threw, not the error it was
        // given.
        defaultHandler(describe(std::current_exception()));
    }
    reporting() = false;
}

void guard(const std::function<void()> &work)
{
    try {
        work();
    } catch (...) {
        reportCurrent();
    }
}

int reportedCount()
{
    return reported();
}

int exitStatus(int loopStatus)
{
    // After a reported error a loop status of 0 becomes 1, while 3 stays 3.
    return loopStatus == 0 && reported() > 0 ? 1 : loopStatus;
}

} // namespace UnhandledExceptions
