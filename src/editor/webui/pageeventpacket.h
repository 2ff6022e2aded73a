#pragma once

#include <QJsonValue>
#include <QString>

// One page-to-host event as the page sends it: the text
// {"name" : <event name>,"content" : <JSON array or object>}.
struct PageEventPacket
{
    enum class Kind {
        Ignored, // an empty packet or "{}": nothing to do
        Event,   // a well-formed packet: name and content are set
        Invalid, // not JSON, or a field is missing: error says which
    };

    Kind kind = Kind::Ignored;
    QString name;
    // The "content" member; an array or object from the pages of this program,
    // Null when the page sent null.
    QJsonValue content;
    // For an invalid packet, the message that reports it (packet text included).
    QString error;

    // Whether the text is one the control passes over before anything else.
    static bool isIgnorable(const QString &packet);

    // Reads a packet text. Never throws.
    static PageEventPacket parse(const QString &packet);
};
