#pragma once

#include <QString>
#include <stdexcept>

// The program's exception for misuse and failed operations: a message meant for
// people and an error number that becomes the exit status when nothing handles it.
class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const QString &message, int errorNumber = 0);

    QString message() const { return m_message; }
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_message;
    int m_errorNumber;
};
