#include "preview/frontmatter.h"

#include <QStringList>

namespace {

const QString fence = QStringLiteral("---");

bool quotedBy(const QString &value, QChar quote)
{
    return value.size() >= 2 && value.startsWith(quote) && value.endsWith(quote);
}

} // namespace

FrontMatter FrontMatter::extractFrontmatter(const QString &text)
{
    FrontMatter result;
    QString working = text;
    working.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    working.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    const qsizetype close = working.startsWith(fence) ? working.indexOf(QStringLiteral("\n---")) : -1;
    if (close < 0) {
        result.content = text;
        return result;
    }

    // The block runs from after the opening line's fourth character to the
    // line feed before the closing fence. A closing fence right after the
    // opening line leaves an empty block.
    const QString block = close > 4 ? working.mid(4, close - 4).trimmed() : QString();
    const QStringList lines = block.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        QString value = line.mid(colon + 1).trimmed();
        if (quotedBy(value, QLatin1Char('"')) || quotedBy(value, QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        result.metadata.insert(key, value);
    }

    QString body = working.mid(close + 4);
    qsizetype start = 0;
    while (start < body.size() && body.at(start).isSpace())
        ++start;
    result.content = body.mid(start);
    return result;
}
