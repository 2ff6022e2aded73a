#include "platform/textparts.h"

#include <algorithm>

namespace TextParts {

QStringList wholeCharacters(const QString &text, qsizetype length)
{
    QStringList parts;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype part = std::min(length, text.size() - start);
        if (part > 1 && start + part < text.size() && text.at(start + part - 1).isHighSurrogate())
            --part;
        parts << text.mid(start, part);
        start += part;
    }
    return parts;
}

} // namespace TextParts
