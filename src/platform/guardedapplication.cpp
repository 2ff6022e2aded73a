/*
 * Wraps Qt's event delivery so that exceptions are reported and the event loop goes on.
 */
#include "platform/guardedapplication.h"

#include "platform/unhandledexceptions.h"

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        UnhandledExceptions::reportCurrent();
    }
    // Reached only after an exception.
    return false;
}
