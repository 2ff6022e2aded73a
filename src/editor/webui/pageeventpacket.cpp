/*
 * Turns a packet's JSON text into an event with a name and content, or into an invalid result that
 * carries an error text.
 */
#include "editor/webui/pageeventpacket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

bool PageEventPacket::isIgnorable(const QString &packet)
{
    return packet.isEmpty() || packet == QLatin1String("{}");
}

PageEventPacket PageEventPacket::parse(const QString &packet)
{
    PageEventPacket result;
    if (isIgnorable(packet))
        return result;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(packet.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || document.isNull()) {
        result.kind = Kind::Invalid;
        result.error = QStringLiteral("eventContent is not a valid JSON string: ") + packet;
        return result;
    }
    const QJsonObject object = document.object();
    // An array parses without error but gives an empty object, so it is rejected here. Both
    // members must be present, though the content may be null.
    if (!document.isObject() || !object.contains(QLatin1String("name")) || !object.contains(QLatin1String("content"))) {
        result.kind = Kind::Invalid;
        result.error = QStringLiteral("Invalid JSON packet received: ") + packet;
        return result;
    }
    result.kind = Kind::Event;
    // A name that is not a string becomes an empty string.
    result.name = object.value(QLatin1String("name")).toString();
    result.content = object.value(QLatin1String("content"));
    return result;
}
