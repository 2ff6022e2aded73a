/*
 * Decides whether a path can become a document by running tests from cheap to costly: existence,
 * kind, reported size, then the bytes themselves. The first test that fails sets the verdict and
 * ends the examination. message() turns that result into words, using the size for TooLarge and
 * the system's reason for Unreadable. The bytes are not handed on, so whoever opens the document
 * reads the file again.
 */
#include "mainwindow/openablefile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace OpenableFile {

Result examine(const QString &nativePath)
{
    Result result;
    const QFileInfo info(nativePath);
    if (!info.exists()) {
        result.verdict = Verdict::Missing;
        return result;
    }
    if (info.isDir()) {
        result.verdict = Verdict::Folder;
        return result;
    }
    result.size = info.size();
    if (result.size > maximumSize) {
        result.verdict = Verdict::TooLarge;
        return result;
    }
    QFile file(nativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.verdict = Verdict::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    // Asking for one byte over the limit tells a file of exactly 10485760 bytes, which passes,
    // from a longer one, while memory use stays bounded whatever the file's real length.
    const QByteArray bytes = file.read(maximumSize + 1);
    if (file.error() != QFileDevice::NoError) {
        result.verdict = Verdict::Unreadable;
        result.reason = file.errorString();
        return result;
    }
    if (bytes.size() > maximumSize) {
        // A file that grew since it was measured, or one without a size.
        result.size = bytes.size();
        result.verdict = Verdict::TooLarge;
        return result;
    }
    // NUL is valid in UTF-8, so the decoder below would not object to it. UTF-16 text with plain
    // Latin letters also ends here, since each such letter carries a zero byte.
    if (bytes.contains('\0')) {
        result.verdict = Verdict::NotText;
        return result;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The text is decoded just to make the decoder note errors. Without one the verdict keeps its
    // default, Open.
    const QString text = utf8(bytes);
    if (utf8.hasError())
        result.verdict = Verdict::OpenNotUtf8;
    return result;
}

bool opens(Verdict verdict)
{
    return verdict == Verdict::Open || verdict == Verdict::OpenNotUtf8;
}

QString sizeText(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
    // Whole-number division rounds down: 2047 bytes give "1 KB". Megabytes keep one decimal, so
    // 1572864 bytes give "1.5 MB".
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

Dialogs::Message message(const Result &result, const QString &nativePath)
{
    const QString name = QFileInfo(nativePath).fileName();
    Dialogs::Message box;
    box.icon = Dialogs::Icon::Stop;
    box.title = QStringLiteral("Open Markdown File");
    switch (result.verdict) {
    // Nothing needs saying for Open, so the box goes back with an empty message; callers ask for
    // one only for other verdicts.
    case Verdict::Open:
        break;
    case Verdict::OpenNotUtf8:
        box.icon = Dialogs::Icon::Caution;
        box.message = QStringLiteral("The file \"%1\" is not valid UTF-8 text.").arg(name);
        box.explanation = QStringLiteral("Characters that could not be read are shown as \uFFFD. Saving the document "
                                         "writes them as that character, replacing the file's original bytes.");
        break;
    case Verdict::Missing:
        box.message = QStringLiteral("The file \"%1\" does not exist.").arg(name);
        box.explanation = nativePath;
        break;
    case Verdict::Folder:
        box.message = QStringLiteral("\"%1\" is a folder, not a Markdown file.").arg(name);
        box.explanation = nativePath;
        break;
    case Verdict::Unreadable:
        box.message = QStringLiteral("The file \"%1\" could not be read.").arg(name);
        box.explanation = result.reason;
        break;
    case Verdict::NotText:
        box.message = QStringLiteral("The file \"%1\" is not a text file.").arg(name);
        box.explanation = QStringLiteral("Marvolin opens Markdown text; this file holds binary data.");
        break;
    case Verdict::TooLarge:
        box.message = QStringLiteral("The file \"%1\" is too large to open (%2).").arg(name, sizeText(result.size));
        box.explanation = QStringLiteral("Marvolin opens Markdown files of up to %1.").arg(sizeText(maximumSize));
        break;
    }
    return box;
}

} // namespace OpenableFile
