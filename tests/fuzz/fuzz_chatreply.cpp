// A chat service's reply as any bytes: the first two bytes choose the HTTP
// status (0 and 1 mean 200), the rest is the body. Reading never comes back
// empty-handed: an error always has a text to show, any status but 200 is an
// error, and an update's document is trimmed and no longer than the reply.
#include "fuzztarget.h"

#include "agent/chatprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    int status = 200;
    if (size >= 2) {
        const int chosen = (data[0] << 8) | data[1];
        status = chosen <= 1 ? 200 : chosen;
        data += 2;
        size -= 2;
    }
    const QByteArray body = Fuzz::bytes(data, size);
    const ChatProtocol::Reply reply = ChatProtocol::readReply(status, body);
    if (status != 200) {
        FUZZ_CHECK(reply.isError);
        FUZZ_CHECK(reply.text.startsWith(QStringLiteral("Server returned HTTP %1").arg(status)));
        FUZZ_CHECK(reply.text.size() < 400);
    }
    if (reply.isError) {
        FUZZ_CHECK(!reply.text.isEmpty());
        FUZZ_CHECK(!reply.isUpdate);
    }
    if (reply.isUpdate) {
        FUZZ_CHECK(reply.text == reply.text.trimmed());
        FUZZ_CHECK(reply.text.size() <= QString::fromUtf8(body).size() * 2);
    }

    const QString text = QString::fromUtf8(body);
    const QString cleaned = ChatProtocol::CleanMarkdownOutput(text);
    FUZZ_CHECK(cleaned == cleaned.trimmed());
    FUZZ_CHECK(cleaned.size() <= text.size());
    return 0;
}
