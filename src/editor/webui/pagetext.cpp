#include "editor/webui/pagetext.h"

#include "platform/lineendings.h"

namespace PageText {

QString replaceFirst(QString text, const QString &placeholder, const QString &replacement)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), replacement);
    return text;
}

QString escape(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return LineEndings::replaced(escaped, QStringLiteral("\\r\\n"));
}

} // namespace PageText
