#include "agent/agenthistory.h"

#include <algorithm>
#include <cmath>

namespace AgentHistory {
namespace {

bool isUser(const QJsonValue &record)
{
    return record.toObject().value(QLatin1String("role")).toString().compare(QLatin1String("user"), Qt::CaseInsensitive) == 0;
}

// Searches from `start` one step at a time for a "user" record. The history
// may have been pruned by another window since the position was taken, so a
// start outside it simply finds nothing.
Recall search(const QJsonArray &history, qint64 start, int step, qint64 offEndPosition)
{
    for (qint64 index = start; index >= 0 && index < history.size(); index += step) {
        if (isUser(history.at(index)))
            return {history.at(index).toObject().value(QLatin1String("content")).toString(), history.size() - index};
    }
    return {QString(), offEndPosition};
}

} // namespace

QJsonObject record(const QString &role, const QString &content)
{
    QJsonObject made;
    made.insert(QLatin1String("role"), role);
    made.insert(QLatin1String("content"), content);
    return made;
}

qint64 estimatedTokens(const QString &content)
{
    const double words = double(content.count(QLatin1Char(' ')) + 1) * 1.3;
    const double characters = double(content.size()) / 4.0;
    return qint64(std::trunc(std::max(words, characters)));
}

qint64 CalculateEstimatedTokens(const QJsonArray &history)
{
    qint64 total = 0;
    for (const QJsonValue &entry : history) {
        const QJsonObject object = entry.toObject();
        if (object.contains(QLatin1String("content")))
            total += estimatedTokens(object.value(QLatin1String("content")).toString());
    }
    return total;
}

void PruneHistory(QJsonArray &history, qint64 maxMessages, qint64 maxEstimatedTokens)
{
    while (history.size() > std::max<qint64>(maxMessages, 0))
        history.removeFirst();
    while (history.size() > 2 && CalculateEstimatedTokens(history) > maxEstimatedTokens)
        history.removeFirst();
}

Recall previousUserMessage(const QJsonArray &history, qint64 position)
{
    if (history.isEmpty())
        return {QString(), position};
    const qint64 start = position == 0 ? history.size() - 1 : history.size() - position - 1;
    // Off the older end the prompt stays empty and Down starts again at the oldest.
    return search(history, start, -1, history.size() + 1);
}

Recall nextUserMessage(const QJsonArray &history, qint64 position)
{
    if (history.isEmpty())
        return {QString(), position};
    const qint64 start = position == 0 ? history.size() - 1 : history.size() - position + 1;
    // Off the newer end the recall starts over.
    return search(history, start, 1, 0);
}

} // namespace AgentHistory
