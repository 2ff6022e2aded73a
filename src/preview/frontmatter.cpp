#include "preview/frontmatter.h"

#include "platform/lineendings.h"

#include <QStringList>

namespace {

const QString fence = QStringLiteral("---");

bool quotedBy(const QString &value, QChar quote, qsizetype minimumSize)
{
    return value.size() >= minimumSize && value.startsWith(quote) && value.endsWith(quote);
}

QString unquoted(const QString &value, FrontMatter::Quotes quotes)
{
    const bool escaped = quotes == FrontMatter::Quotes::Escaped;
    // A lone quote both begins and ends the value: read escaped, it quotes
    // an empty text.
    const qsizetype minimumSize = escaped ? 1 : 2;
    if (quotedBy(value, QLatin1Char('"'), minimumSize)) {
        QString inner = value.mid(1, value.size() - 2);
        if (escaped)
            inner.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        return inner;
    }
    if (quotedBy(value, QLatin1Char('\''), minimumSize))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

FrontMatter::Pairs::Pairs(std::initializer_list<Pair> pairs)
{
    for (const Pair &pair : pairs)
        insert(pair.first, pair.second);
}

void FrontMatter::Pairs::insert(const QString &key, const QString &value)
{
    const auto place = m_places.constFind(key);
    if (place != m_places.constEnd()) {
        m_pairs[*place].second = value;
        return;
    }
    m_places.insert(key, m_pairs.size());
    m_pairs.append({key, value});
}

QString FrontMatter::Pairs::value(const QString &key) const
{
    const auto place = m_places.constFind(key);
    return place == m_places.constEnd() ? QString() : m_pairs.at(*place).second;
}

bool FrontMatter::Pairs::contains(const QString &key) const
{
    return m_places.contains(key);
}

QStringList FrontMatter::Pairs::keys() const
{
    QStringList keys;
    for (const Pair &pair : m_pairs)
        keys << pair.first;
    return keys;
}

FrontMatter FrontMatter::extractFrontmatter(const QString &text, Quotes quotes)
{
    FrontMatter result;
    const QString working = LineEndings::withLineFeeds(text);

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
        result.metadata.insert(key, unquoted(line.mid(colon + 1).trimmed(), quotes));
    }

    QString body = working.mid(close + 4);
    qsizetype start = 0;
    while (start < body.size() && body.at(start).isSpace())
        ++start;
    result.content = body.mid(start);
    return result;
}

std::optional<qsizetype> FrontMatter::bodyStart(QStringView text, qsizetype known)
{
    const QStringView head = text.left(known);
    // A text that does not open with the fence has no block: its body is
    // the whole text.
    if (!fence.startsWith(head.left(fence.size())))
        return 0;
    if (head.size() < fence.size())
        return std::nullopt;
    // The block ends at the first fence after a line feed, and the body
    // begins at the first visible character after it.
    const qsizetype close = head.indexOf(QStringLiteral("\n---"));
    if (close < 0)
        return std::nullopt;
    qsizetype start = close + 4;
    while (start < head.size() && head.at(start).isSpace())
        ++start;
    if (start >= head.size())
        return std::nullopt;
    return start;
}
