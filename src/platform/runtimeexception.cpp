#include "platform/runtimeexception.h"

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_message(message), m_errorNumber(errorNumber)
{
}
