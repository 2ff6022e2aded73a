#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

// The conversation of one document with the agent: records {"role", "content"}
// ("user" for an instruction, "assistant" for a reply), oldest first, in memory
// only. Every agent window of a document works on the same array, so it is held
// by a shared pointer and changed in place.
using AgentConversation = std::shared_ptr<QJsonArray>;

// The decisions made on a conversation, apart from any window or connection:
// how big it is, what pruning drops, and which instruction the prompt recalls.
namespace AgentHistory {

// A new record {"role": role, "content": content}, members in that order.
QJsonObject record(const QString &role, const QString &content);

// The rough token count of one message text: the larger of its words (pieces
// between single blanks, empty ones included) times 1.3 and its characters
// divided by 4, truncated.
qint64 estimatedTokens(const QString &content);

// The sum of estimatedTokens over the records that have a "content" member.
qint64 CalculateEstimatedTokens(const QJsonArray &history);

// Drops the oldest records while there are more than `maxMessages`, then
// while the estimate exceeds `maxEstimatedTokens` and more than two remain.
void PruneHistory(QJsonArray &history, qint64 maxMessages, qint64 maxEstimatedTokens);

// Prompt recall. `position` says which instruction the prompt shows: 0 for
// none (after every send and cancel), else the recalled record's distance
// from the end of the history plus one. A recall gives the instruction text
// ("" when the search runs off the history's end, which the prompt shows as
// empty) and the new position.
struct Recall
{
    QString text;
    qint64 position = 0;
};

// The next older "user" record (role compared ignoring case); from position 0
// the newest one.
Recall previousUserMessage(const QJsonArray &history, qint64 position);

// The next newer "user" record; from position 0 the newest one.
Recall nextUserMessage(const QJsonArray &history, qint64 position);

} // namespace AgentHistory
