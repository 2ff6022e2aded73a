#include "platform/lineendings.h"

namespace LineEndings {

QString replaced(const QString &text, const QString &ending)
{
    // One pass, copying the runs between endings: the preview and the diff
    // call this on whole documents at every change.
    const qsizetype size = text.size();
    QString result;
    result.reserve(size);
    qsizetype start = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        result += QStringView(text).mid(start, at - start);
        result += ending;
        if (c == QLatin1Char('\r') && at + 1 < size && text.at(at + 1) == QLatin1Char('\n'))
            ++at;
        start = at + 1;
    }
    result += QStringView(text).mid(start);
    return result;
}

QString withLineFeeds(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    return replaced(text, QStringLiteral("\n"));
}

} // namespace LineEndings
