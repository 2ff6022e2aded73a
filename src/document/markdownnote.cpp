/*
 * Carries a note between its JSON object and its three texts, supplying an identifier or title
 * where the source gives none.
 */
#include "document/markdownnote.h"

#include "ui/foundation/korvantiuuid.h"

namespace {

const QString untitled = QStringLiteral("Untitled");

} // namespace

// Presence of the key decides, not its value: {"id": 7} gives an empty ID rather than a fresh one.
MarkdownNote::MarkdownNote(const QJsonObject &json)
    : ID(json.contains(QLatin1String("id")) ? json.value(QLatin1String("id")).toString() : KorvantiUUID::Get())
    , Title(json.contains(QLatin1String("title")) ? json.value(QLatin1String("title")).toString() : untitled)
    , Content(json.value(QLatin1String("content")).toString())
{
}

MarkdownNote::MarkdownNote(const QString &title, const QString &content)
    : ID(KorvantiUUID::Get())
    , Title(title.isEmpty() ? untitled : title)
    , Content(content)
{
}

QJsonObject MarkdownNote::ToJSON() const
{
    return {{QStringLiteral("id"), ID}, {QStringLiteral("title"), Title}, {QStringLiteral("content"), Content}};
}
