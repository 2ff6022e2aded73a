/*
 * Writes the JSON request for a chat completion and turns the reply into a Reply that is chat
 * text, a new document or an error. On the way out, finalMessage wraps document and instruction,
 * and requestBody places it after the history. On the way in, readReply splits by HTTP status: 200
 * goes through readAnswer to answer or apiError, anything else through refusalText. Text from the
 * server passes the mask before it is returned. The functions share no changing state, so a worker
 * thread can run them.
 */
#include "agent/chatprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace ChatProtocol {
namespace {

const QString promptLine1 = QStringLiteral(
    "You are an AI assistant helping with a specific markdown document. Maintain context for this file.");
const QString promptLine2 = QStringLiteral(
    "- Support Frontmatter YAML file headers (do not put YAML in a markdown code block).");
const QString promptLine3Start = QStringLiteral(
    "- IF the user asks to modify, edit, or rewrite the document, respond ONLY with the updated document in a markdown "
    "code block, preceded by `$$!UPDATECONTENT!$$` as the sole content on the very first line");
const QString promptLine4 = QStringLiteral(
    "- IF the user asks questions or requests a summary, answer directly in plain markdown.");

const QString noAnswer = QStringLiteral("The server's reply holds no answer.");

// What of a refusal's body is looked at, and shown at most.
constexpr qsizetype refusalReadChars = 64 * 1024;
constexpr qsizetype refusalShownChars = 300;

// One JSON string, escaped as JSON requires; the request's member order is
// ours, so the objects are written by hand around these.
QByteArray jsonString(const QString &text)
{
    // QJsonDocument holds only an array or an object at its top, so the text is wrapped in a
    // one-element array and the brackets are cut off again: ["a"] is five bytes, and the middle
    // three are "a" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray message(const QString &role, const QString &content)
{
    return "{\"role\":" + jsonString(role) + ",\"content\":" + jsonString(content) + '}';
}

QString withNativeLineEnds(QString text)
{
    // CRLF must go first, or the lone-CR step would make two line ends of it. Expanding to the
    // platform's line end comes last, when only LF is left, so no CR is doubled.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (EOL() != QLatin1String("\n"))
        text.replace(QLatin1Char('\n'), EOL());
    return text;
}

QString compactJson(const QJsonValue &value)
{
    // The array wrapping lets a bare number, boolean or null be written too, which a document
    // cannot hold by itself.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

Reply error(const QString &text)
{
    return {true, false, text};
}

Reply answer(const QJsonValue &choices)
{
    // A missing or mistyped step in this chain gives an undefined or empty value instead of
    // failing, so the one isString test below covers an empty choices array, a missing message and
    // a null content alike.
    const QJsonValue content = choices.toArray().at(0).toObject().value(QLatin1String("message")).toObject().value(
        QLatin1String("content"));
    if (!content.isString())
        return error(noAnswer);
    QString text = withNativeLineEnds(content.toString());
    // Two leading line ends are removed before the marker test, which looks only at the very start
    // of the text.
    if (text.startsWith(EOL() + EOL()))
        text.remove(0, EOL().size() * 2);
    if (text.startsWith(QLatin1String(updateMarker) + EOL(), Qt::CaseInsensitive))
        return {false, true, CleanMarkdownOutput(text)};
    return {false, false, text};
}

Reply apiError(const QJsonValue &value)
{
    if (value.isString())
        return error(QStringLiteral("API Error: ") + value.toString());
    // toObject gives an empty object for any other type, so a number or an array falls through to
    // the compact JSON below.
    const QJsonValue message = value.toObject().value(QLatin1String("message"));
    if (message.isString())
        return error(QStringLiteral("API Error: ") + message.toString());
    // Whatever else the server says about its error is still worth showing.
    return error(QStringLiteral("API Error: ") + compactJson(value));
}

// The number of backquotes an opening fence line starts with (0 for none).
qsizetype fenceLength(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && line.at(count) == QLatin1Char('`'))
        ++count;
    // One or two backquotes are inline code, not a fence. The full count is returned because the
    // closing fence must be at least as long: a document opened with four backquotes may hold
    // fences of three.
    return count >= 3 ? count : 0;
}

bool closesFence(const QString &line, qsizetype openingLength)
{
    const QString bare = line.trimmed();
    // A closing fence carries nothing but backquotes, so "```cpp" opens a block and never closes
    // one.
    return bare.size() >= openingLength && bare.count(QLatin1Char('`')) == bare.size();
}

// What a reply of status 200 means.
Reply readAnswer(const QByteArray &body)
{
    QJsonObject object;
    // A blank body leaves the object empty and ends at noAnswer below; only a body with content
    // can be reported as a parsing error.
    if (!body.trimmed().isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            return error(QStringLiteral("Error parsing server JSON response."));
        object = document.object();
    }
    // choices is looked at first, so a reply with both members is read as an answer.
    if (object.contains(QLatin1String("choices")))
        return answer(object.value(QLatin1String("choices")));
    if (object.contains(QLatin1String("error")))
        return apiError(object.value(QLatin1String("error")));
    return error(noAnswer);
}

} // namespace

QString EOL()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QString systemPrompt()
{
    return QStringList{promptLine1, promptLine2,
                       promptLine3Start + QStringLiteral(" (OUTSIDE the markdown code block)."), promptLine4}
        .join(EOL());
}

QString shortSystemPrompt()
{
    return QStringList{promptLine1, promptLine2, promptLine3Start + QLatin1Char('.'), promptLine4}.join(EOL());
}

QString finalMessage(const QString &systemPrompt, const QString &document, const QString &instruction)
{
    return QStringLiteral("SYSTEM PROMPT: ") + systemPrompt + EOL() + QStringLiteral("CURRENT LATEST DOCUMENT CONTENT:")
           + EOL() + QStringLiteral("```markdown") + EOL() + document + EOL() + QStringLiteral("```") + EOL() + EOL()
           + QStringLiteral("INSTRUCTION: ") + instruction;
}

QByteArray requestBody(const QString &model, const QString &systemPrompt, const QJsonArray &history,
                       const QString &finalMessage)
{
    QByteArray body = "{\"model\":" + jsonString(model) + ",\"messages\":[";
    body += message(QStringLiteral("system"), systemPrompt);
    // Records keep their stored order between the system and the final message. A record lacking a
    // member is still written, with an empty string in its place.
    for (const QJsonValue &entry : history) {
        const QJsonObject record = entry.toObject();
        body += ',' + message(record.value(QLatin1String("role")).toString(),
                              record.value(QLatin1String("content")).toString());
    }
    body += ',' + message(QStringLiteral("user"), finalMessage);
    body += "]}";
    return body;
}

Reply readReply(int status, const QByteArray &body, const SecretMask &mask)
{
    if (status != 200) {
        QString text = QStringLiteral("Server returned HTTP %1").arg(status);
        // refusalText has masked its text already, so this path needs no second pass; the path for
        // 200 masks answers and error texts alike.
        if (const QString said = refusalText(body, mask); !said.isEmpty())
            text += QStringLiteral(": ") + said;
        return error(text);
    }
    Reply reply = readAnswer(body);
    reply.text = mask.apply(reply.text);
    return reply;
}

QString refusalText(const QByteArray &body, const SecretMask &mask)
{
    QString said;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        // The most specific place comes first. The first candidate that is a string ends the
        // search, even a blank one, and a blank result then falls back to the raw body below.
        for (const QJsonValue &candidate : {error.toObject().value(QLatin1String("message")), error,
                                            object.value(QLatin1String("message")), object.value(QLatin1String("detail"))}) {
            if (candidate.isString()) {
                said = candidate.toString();
                break;
            }
        }
    }
    if (said.trimmed().isEmpty()) {
        said = QString::fromUtf8(body.left(refusalReadChars));
        if (said.trimmed().startsWith(QLatin1Char('<'))) {
            // An error page: its words, without its styles, scripts and tags.
            static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1\\s*>"),
                                                   QRegularExpression::CaseInsensitiveOption
                                                       | QRegularExpression::DotMatchesEverythingOption);
            static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
            // Scripts and styles go before the tags. Were the tags removed first, the code between
            // them would remain as if it were words of the page.
            said.remove(hidden);
            said.replace(tag, QStringLiteral(" "));
        }
    }
    // Masked before it is cut, so that no part of a secret is left at the cut.
    said = mask.apply(said).simplified();
    if (said.size() > refusalShownChars) {
        said.truncate(refusalShownChars);
        // The cut can fall inside a surrogate pair; the half left over is dropped, so 299 or 300
        // characters stay before the ellipsis.
        if (said.back().isHighSurrogate())
            said.chop(1);
        said += QChar(0x2026);
    }
    return said;
}

QString CleanMarkdownOutput(const QString &text)
{
    QString cleaned = text.trimmed();
    const QString marker = QLatin1String(updateMarker);
    // A marker with nothing after it means an empty document.
    if (cleaned.compare(marker, Qt::CaseInsensitive) == 0)
        return {};
    if (cleaned.startsWith(marker + EOL(), Qt::CaseInsensitive))
        cleaned = cleaned.mid(marker.size() + EOL().size());

    QStringList lines = cleaned.split(EOL());
    // Only the first line is tested, so a document with fences further down but none at its start
    // is left whole.
    const qsizetype opening = fenceLength(lines.first());
    if (opening > 0) {
        // The whole opening line goes, whatever tag it carries. The document
        // ends at the last closing fence: fences inside the document come in
        // pairs before it, and anything the model wrote after it is not part
        // of the document.
        lines.removeFirst();
        // The search runs upward from the last line. If the lines after the opening are "```sh",
        // "x", "```", "```", "Done", it stops at index 3, and resize(3) keeps the inner block
        // without the closing fence or "Done".
        qsizetype closing = lines.size() - 1;
        while (closing >= 0 && !closesFence(lines.at(closing), opening))
            --closing;
        if (closing >= 0) {
            lines.resize(closing);
        } else if (!lines.isEmpty() && lines.last().trimmed().endsWith(QLatin1String("```"))) {
            // With no closing line found, a fence stuck to the end of the last line, as in
            // "end.```", is cut off there.
            lines.last() = lines.last().trimmed().chopped(3);
        }
        cleaned = lines.join(EOL());
    }
    return cleaned.trimmed();
}

} // namespace ChatProtocol
