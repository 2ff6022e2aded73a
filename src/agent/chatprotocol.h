#pragma once

#include "agent/secretmask.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// The chat-completions exchange as text, apart from the connection: the system
// prompt, the request body with its fixed member order, and what a reply
// means. Replies are outside input: whatever a server sends, readReply gives
// an answer or an error message, never nothing.
namespace ChatProtocol {

// The first line of a reply that replaces the whole document.
inline constexpr const char *updateMarker = "$$!UPDATECONTENT!$$";

// The platform's line end.
QString EOL();

// The agent's system prompt: four lines joined by EOL.
QString systemPrompt();
// The same prompt whose third line ends "on the very first line.".
QString shortSystemPrompt();

// The last message of every request: the system prompt, the document in a
// Markdown fence, and the instruction.
QString finalMessage(const QString &systemPrompt, const QString &document, const QString &instruction);

// The request body {"model", "messages"}: the system message, every history
// record as stored, and the final user message, each {"role", "content"}.
QByteArray requestBody(const QString &model, const QString &systemPrompt, const QJsonArray &history,
                       const QString &finalMessage);

// What a reply means.
struct Reply
{
    bool isError = false;
    // For an answer: whether it replaces the document (text is then the
    // cleaned document) or is chat text to show.
    bool isUpdate = false;
    // The answer, or the error message to show.
    QString text;
};

// Reads a reply with HTTP status `status` and `body`. Whatever of it is
// meant to be shown passes `mask` first. A status other than 200 gives
// "Server returned HTTP " + status, and after it what the body says, cut
// short.
Reply readReply(int status, const QByteArray &body, const SecretMask &mask = SecretMask());

// What a refusal's body says, for a message: its error text when it is JSON
// of the usual shape, else its text (without markup), on one line, masked,
// and no longer than about 300 characters. Empty when it says nothing.
QString refusalText(const QByteArray &body, const SecretMask &mask);

// The bare document of an update reply: the marker line, the opening fence
// line (whatever its tag) and everything from the closing fence on are
// dropped, and white space is trimmed from both ends.
QString CleanMarkdownOutput(const QString &text);

} // namespace ChatProtocol
