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
    static const QRegularExpression lineEnding(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(lineEnding, ending);
}

} // namespace PageText
