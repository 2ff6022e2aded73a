/*
 * Turns a path into a verdict and, for a refusal or a warning, into the words the user sees.
 * examine() sorts out by kind, size and read error what cannot open and leaves the bytes to
 * judge(), which also serves callers that already hold bytes. message() then words the same
 * Result, relying on the reason and size that examine() filled in. Nothing is kept between calls.
 */
#include "document/openablefile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace OpenableFile {

Result examine(const QString &nativePath)
{
    Result result;
    FileReading::Contents contents = FileReading::read(nativePath, maximumSize);
    result.look = contents.look;
    // Clamped so that a negative size in the look does not reach sizeText() through a message.
    result.size = qMax<qint64>(contents.look.size, 0);
    switch (contents.look.kind) {
    case FileReading::Kind::Missing:
        result.verdict = Verdict::Missing;
        return result;
    case FileReading::Kind::Folder:
        result.verdict = Verdict::Folder;
        return result;
    // A link goes on like a regular file; the checks for size and read error below apply to both.
    case FileReading::Kind::Regular:
    case FileReading::Kind::Link:
        break;
    case FileReading::Kind::Unreadable:
        result.verdict = Verdict::Unreadable;
        result.reason = contents.error;
        return result;
    default:
        result.verdict = Verdict::NotAFile;
        result.reason = contents.error;
        return result;
    }
    // Tested before the error, so a file over the limit is reported as too large even when an
    // error is set as well.
    if (contents.tooLarge) {
        result.verdict = Verdict::TooLarge;
        return result;
    }
    if (!contents.error.isEmpty()) {
        result.verdict = Verdict::Unreadable;
        result.reason = contents.error;
        return result;
    }
    // The verdict has to come before the move below, which may leave contents.bytes empty. Bytes
    // of a refused file are not handed on.
    result.verdict = judge(contents.bytes);
    if (opens(result.verdict))
        result.bytes = std::move(contents.bytes);
    return result;
}

Verdict judge(const QByteArray &bytes)
{
    // Exactly 10485760 bytes still pass. Testing the size first spares an oversized array the scan
    // and the decoding.
    if (bytes.size() > maximumSize)
        return Verdict::TooLarge;
    // NUL is valid UTF-8, so the decoder would not report it. UTF-16 text with Latin letters ends
    // here too, as "A" is stored with a zero byte.
    if (bytes.contains('\0'))
        return Verdict::NotText;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result is turned into a QString, so this variable is
    // needed although its text is not used: hasError() means nothing before that.
    const QString text = utf8(bytes);
    return utf8.hasError() ? Verdict::OpenNotUtf8 : Verdict::Open;
}

bool opens(Verdict verdict)
{
    return verdict == Verdict::Open || verdict == Verdict::OpenNotUtf8;
}

QString sizeText(qint64 bytes)
{
    // Megabytes keep one decimal, while kilobytes are cut to whole numbers: 1572864 gives "1.5
    // MB", 1536 gives "1 KB" and 1048575 gives "1023 KB".
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

namespace {

const QString openTitle = QStringLiteral("Open Markdown File");

QString notUtf8Explanation()
{
    return QStringLiteral("Characters that could not be read are shown as \uFFFD. Saving the document "
                          "writes them as that character, replacing the file's original bytes.");
}

// Why a file that was open is not read again, in the words of a reload.
Dialogs::Message reloadMessage(const Result &result, const QString &name)
{
    const QString title = QStringLiteral("Reload Markdown File");
    const auto notRead = [&](const QString &why) {
        return Dialogs::message(Dialogs::Icon::Stop, title, QStringLiteral("The file \"%1\" was not read again.").arg(name),
                                why + QStringLiteral(" The document keeps the text it shows."));
    };
    switch (result.verdict) {
    case Verdict::Open:
        break;
    case Verdict::OpenNotUtf8:
        return Dialogs::message(Dialogs::Icon::Caution, title,
                                QStringLiteral("The file \"%1\" is not valid UTF-8 text any more.").arg(name), notUtf8Explanation());
    case Verdict::Missing:
        return notRead(QStringLiteral("It does not exist any more."));
    case Verdict::Folder:
        return notRead(QStringLiteral("A folder stands in its place."));
    // These are the two verdicts for which examine() fills in a reason.
    case Verdict::NotAFile:
    case Verdict::Unreadable:
        return notRead(result.reason);
    case Verdict::NotText:
        return notRead(QStringLiteral("It holds binary data now."));
    case Verdict::TooLarge:
        return notRead(QStringLiteral("It has grown to %1; Marvolin opens Markdown files of up to %2.")
                           .arg(sizeText(result.size), sizeText(maximumSize)));
    }
    // Reached for Open: a reload that went well yields a default-constructed message.
    return {};
}

} // namespace

Dialogs::Message message(const Result &result, const QString &nativePath, Purpose purpose)
{
    const QString name = QFileInfo(nativePath).fileName();
    if (purpose == Purpose::Reload)
        return reloadMessage(result, name);
    const auto refused = [](const QString &text, const QString &explanation) {
        return Dialogs::message(Dialogs::Icon::Stop, openTitle, text, explanation);
    };
    switch (result.verdict) {
    case Verdict::Open:
        break;
    case Verdict::OpenNotUtf8:
        return Dialogs::message(Dialogs::Icon::Caution, openTitle,
                                QStringLiteral("The file \"%1\" is not valid UTF-8 text.").arg(name), notUtf8Explanation());
    case Verdict::Missing:
        return refused(QStringLiteral("The file \"%1\" does not exist.").arg(name), nativePath);
    case Verdict::Folder:
        return refused(QStringLiteral("\"%1\" is a folder, not a Markdown file.").arg(name), nativePath);
    case Verdict::NotAFile:
        return refused(QStringLiteral("\"%1\" is not a file and was not opened.").arg(name), result.reason);
    case Verdict::Unreadable:
        return refused(QStringLiteral("The file \"%1\" could not be read.").arg(name), result.reason);
    case Verdict::NotText:
        return refused(QStringLiteral("The file \"%1\" is not a text file.").arg(name),
                       QStringLiteral("Marvolin opens Markdown text; this file holds binary data."));
    case Verdict::TooLarge:
        // Both values go into one arg() call, which does not search inserted text again: a file
        // named "a%2.md" keeps its name in the message.
        return refused(QStringLiteral("The file \"%1\" is too large to open (%2).").arg(name, sizeText(result.size)),
                       QStringLiteral("Marvolin opens Markdown files of up to %1.").arg(sizeText(maximumSize)));
    }
    // Open gets here and receives a Stop message with empty texts, so callers have to rule that
    // verdict out first.
    return refused(QString(), QString());
}

} // namespace OpenableFile
