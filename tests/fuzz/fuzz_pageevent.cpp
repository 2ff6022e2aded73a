// Page event packets as any text, read as the page's packets are: a packet is
// passed over, read as an event with a name and content, or reported as
// invalid with the packet in the report; an event's content, written out as
// the control writes it for its log, reads back as the same content. Every
// packet then reaches a source editor through the entry its page uses, before
// its page has loaded, as a packet that comes early would.
#include "fuzztarget.h"

#include "editor/korvantisyntaxeditor.h"
#include "editor/webui/pageeventpacket.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>

namespace {

class Editor : public KorvantiSyntaxEditor
{
public:
    void deliver(const QString &packet) { javaScriptRequest(QStringLiteral("event"), QVariantList{packet}); }
};

// A new editor now and then: one that never loads keeps what it would have
// sent to its page.
Editor &editor()
{
    static int uses = 0;
    static Editor *current = nullptr;
    if (!current || ++uses % 4096 == 0) {
        delete current;
        current = new Editor;
    }
    return *current;
}

void checkPacket(const QString &packet)
{
    const PageEventPacket event = PageEventPacket::parse(packet);
    switch (event.kind) {
    case PageEventPacket::Kind::Ignored:
        FUZZ_CHECK(PageEventPacket::isIgnorable(packet));
        break;
    case PageEventPacket::Kind::Invalid:
        FUZZ_CHECK(event.error.endsWith(packet));
        break;
    case PageEventPacket::Kind::Event: {
        const QJsonObject object = QJsonDocument::fromJson(packet.toUtf8()).object();
        FUZZ_CHECK(object.contains(QLatin1String("name")) && object.contains(QLatin1String("content")));
        if (event.content.isArray()) {
            const QByteArray written = QJsonDocument(event.content.toArray()).toJson(QJsonDocument::Compact);
            FUZZ_CHECK(QJsonDocument::fromJson(written).array() == event.content.toArray());
        } else if (event.content.isObject()) {
            const QByteArray written = QJsonDocument(event.content.toObject()).toJson(QJsonDocument::Compact);
            FUZZ_CHECK(QJsonDocument::fromJson(written).object() == event.content.toObject());
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::prepareWithApplication<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString packet = QString::fromUtf8(Fuzz::bytes(data, size));
    checkPacket(packet);
    editor().deliver(packet);
    return 0;
}
