#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

// The routines on the call stack, for the error report: captured cheaply as
// return addresses where an error is raised, named only when it is reported.
namespace CallStack {

// The return addresses of the calling thread, innermost first, without the
// `skip` innermost frames (capture() itself is never among them). Empty where
// the platform offers no way to walk the stack.
QList<quintptr> capture(int skip = 0);

// One line per address, innermost first: the routine's name when the program
// or library exports it ("RuntimeException::RuntimeException(QString const&,
// int)"), else the module and the offset in it ("marvolin+0x1a2b3"). Modules
// are named by their file name alone, so no folder (and no home path) shows.
QStringList describe(const QList<quintptr> &frames);

} // namespace CallStack
