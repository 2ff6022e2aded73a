#include "platform/runtimeexception.h"

#include "platform/callstack.h"

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_message(message), m_errorNumber(errorNumber), m_stack(CallStack::capture(1))
{
}
