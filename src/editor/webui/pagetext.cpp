/*
 * Plain substitutions on strings, where escaping ends by reusing the line-ending replacement.
 */
#include "editor/webui/pagetext.h"

#include <QRegularExpression>

namespace PageText {

QString replaceFirst(QString text, const QString &placeholder, const QString &replacement)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), replacement);
    return text;
}

QString withLineEndings(const QString &text, const QString &ending)
{
    // CR LF is tried first, so the pair becomes one ending, not two.
    static const QRegularExpression lineEnding(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(lineEnding, ending);
}

QString escape(const QString &text)
{
    QString escaped = text;
    // Backslashes go first: later, they would double those added for quotes, turning \" into \\"
    // and exposing the quote.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return withLineEndings(escaped, QStringLiteral("\\r\\n"));
}

} // namespace PageText
