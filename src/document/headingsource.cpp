#include "document/headingsource.h"

#include <QRegularExpression>

#include <functional>
#include <utility>

namespace HeadingSource {

namespace {

bool sameHeading(const QJsonObject &node, int level, const QString &text)
{
    return node.value(QLatin1String("level")).toInt() == level
           && node.value(QLatin1String("text")).toString().compare(text, Qt::CaseInsensitive) == 0;
}

// How many entries of the heading's level and text the tree has before the
// node of its id, in its order (the document's), and in all; the first is -1
// without such a node.
std::pair<qsizetype, qsizetype> rankOf(const QJsonArray &tree, const QString &id, int level, const QString &text)
{
    qsizetype before = -1;
    qsizetype all = 0;
    const std::function<void(const QJsonArray &)> walk = [&](const QJsonArray &nodes) {
        for (const QJsonValue &value : nodes) {
            const QJsonObject node = value.toObject();
            if (node.value(QLatin1String("id")).toString() == id)
                before = all;
            if (sameHeading(node, level, text))
                ++all;
            walk(node.value(QLatin1String("children")).toArray());
        }
    };
    walk(tree);
    return {before, all};
}

} // namespace

qsizetype lineOf(const QString &body, const QJsonArray &tree, const QJsonObject &heading)
{
    const QString id = heading.value(QLatin1String("id")).toString();
    const int level = heading.value(QLatin1String("level")).toInt();
    const QString title = heading.value(QLatin1String("text")).toString();
    if (id.isEmpty())
        return -1;
    const auto [wanted, entries] = rankOf(tree, id, level, title);
    if (wanted < 0)
        return -1;

    static const QRegularExpression atx(QStringLiteral("^ {0,3}(#{1,6})(?:[ \\t]+(.*?))?(?:[ \\t]+#+)?[ \\t]*$"));
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
    qsizetype start = 0;
    QString openFence;
    QList<qsizetype> lines;
    while (start < body.size()) {
        qsizetype end = body.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = body.size();
        // Only a line that begins, after at most three blanks, with one of
        // these can open or close a fence or be a heading.
        qsizetype first = start;
        while (first < end && first - start < 4 && body.at(first) == QLatin1Char(' '))
            ++first;
        const QChar opening = first < end ? body.at(first) : QChar();
        if (first - start > 3 || (opening != QLatin1Char('#') && opening != QLatin1Char('`') && opening != QLatin1Char('~'))) {
            start = end + 1;
            continue;
        }
        QString line = body.mid(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QRegularExpressionMatch fenced = fence.match(line);
        if (!openFence.isEmpty()) {
            // A fence closes with the same character, at least as many, and
            // nothing after them but blanks.
            if (fenced.hasMatch() && fenced.captured(1).front() == openFence.front()
                && fenced.captured(1).size() >= openFence.size() && line.mid(fenced.capturedEnd(1)).trimmed().isEmpty())
                openFence.clear();
        } else if (fenced.hasMatch()) {
            openFence = fenced.captured(1);
        } else if (const QRegularExpressionMatch match = atx.match(line);
                   match.hasMatch() && match.captured(1).size() == level
                   && match.captured(2).trimmed().compare(title, Qt::CaseInsensitive) == 0) {
            lines << start;
        }
        start = end + 1;
    }
    // Lines and entries pair up only when there are as many of each.
    return lines.size() == entries && wanted < entries ? lines.at(wanted) : -1;
}

} // namespace HeadingSource
