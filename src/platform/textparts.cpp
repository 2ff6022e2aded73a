/*
 * Cuts text into consecutive parts, each starting where partEnd() ended the one before.
 */
#include "platform/textparts.h"

#include <algorithm>

namespace TextParts {

qsizetype partEnd(const QString &text, qsizetype start, qsizetype length)
{
    qsizetype part = std::min(length, text.size() - start);
    // With length 2, "a" followed by a surrogate pair ends after "a". A one-unit part is not
    // shortened, since an empty one would stop wholeCharacters() from advancing.
    if (part > 1 && start + part < text.size() && text.at(start + part - 1).isHighSurrogate())
        --part;
    return start + part;
}

QStringList wholeCharacters(const QString &text, qsizetype length)
{
    QStringList parts;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = partEnd(text, start, length);
        parts << text.mid(start, end - start);
        start = end;
    }
    return parts;
}

} // namespace TextParts
