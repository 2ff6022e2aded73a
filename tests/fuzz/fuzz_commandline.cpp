// The command-line tail and the hand-over messages. The input is cut at NUL
// bytes into the arguments of a later launch: the file it forwards is the file
// its first argument names, and the message it sends makes the running
// instance open that very file, however the message is cut into reads. The
// input's bytes as they stand are also read as socket data.
#include "fuzztarget.h"

#include "app/commandline.h"
#include "app/singleinstance.h"
#include "platform/runtimeexception.h"

namespace {

// A bare token of one character forwards nothing; a token cannot end in a
// backslash with a further token after it (the blank after a backslash does
// not separate).
bool forwardable(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return false;
    const QString &first = arguments.first();
    if (first.size() == 1 && !first.contains(QLatin1Char(' ')) && first != QLatin1String("\\")
        && first != QLatin1String("\""))
        return false;
    return !first.endsWith(QLatin1Char('\\')) || arguments.size() == 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QStringList arguments = Fuzz::texts(data, size);
    const QStringList tokens = CommandLine::parseArguments(CommandLine::tail(QStringLiteral("/usr/bin/marvolin"), arguments));
    BookmarkedFolderItem file;
    try {
        file = CommandLine::forwardedFile(tokens);
    } catch (const RuntimeException &) {
    }
    if (forwardable(arguments))
        FUZZ_CHECK(file == BookmarkedFolderItem::fromNativePath(arguments.first()));

    // The message, received in two reads cut anywhere.
    const QByteArray message = CommandLine::handOverMessage(file);
    FUZZ_CHECK(message.endsWith('\0') && message.count('\0') == 1);
    const qsizetype cut = qsizetype(size % std::size_t(message.size() + 1));
    QByteArray buffer = message.left(cut);
    QStringList received = SingleInstance::takeMessages(buffer);
    buffer += message.mid(cut);
    received += SingleInstance::takeMessages(buffer);
    FUZZ_CHECK(received.size() == 1 && buffer.isEmpty());
    const CommandLine::Request request = CommandLine::readMessage(received.first());
    if (file.isNull()) {
        FUZZ_CHECK(request.action == CommandLine::Request::Action::Focus);
    } else {
        FUZZ_CHECK(request.action == CommandLine::Request::Action::Open);
        FUZZ_CHECK(BookmarkedFolderItem::fromShellPath(request.shellPath) == file);
    }

    // Whatever a peer writes on the socket.
    QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &part : SingleInstance::takeMessages(raw))
        CommandLine::readMessage(part);
    FUZZ_CHECK(!raw.contains('\0'));
    return 0;
}
