#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

// The program's exception for misuse and failed operations: a message meant for
// people, an error number that becomes the exit status when nothing handles it,
// and the call stack where it was raised, for the error report.
class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const QString &message, int errorNumber = 0);

    QString message() const { return m_message; }
    int errorNumber() const { return m_errorNumber; }
    // Return addresses of the routines that raised it, innermost first
    // (CallStack::describe names them).
    QList<quintptr> stack() const { return m_stack; }

private:
    QString m_message;
    int m_errorNumber;
    QList<quintptr> m_stack;
};
