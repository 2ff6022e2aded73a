#pragma once

#include "platform/dialogs.h"
#include "platform/filereading.h"

#include <QString>

// Whether a path a user handed over can become a document, and what to tell
// the user when it cannot (or when it opens with a warning).
namespace OpenableFile {

// Larger files are refused: the editor and the preview would hold the
// interface for many seconds.
constexpr qint64 maximumSize = 10 * 1024 * 1024;

enum class Verdict {
    Open,          // a readable UTF-8 text file (an empty one too)
    OpenNotUtf8,   // readable text, but not valid UTF-8: opens with a warning
    Missing,
    Folder,
    NotAFile,      // a named pipe, a device or a socket: never opened
    Unreadable,
    NotText,       // holds NUL bytes
    TooLarge,
};

struct Result
{
    Verdict verdict = Verdict::Open;
    qint64 size = 0;
    QString reason; // the system's words, for Unreadable and NotAFile
    // The file's bytes, when the verdict lets it open, and the file as they
    // were read from it.
    QByteArray bytes;
    FileReading::Look look;
};

// Looks at the file without blocking (its kind first, so that a FIFO is never
// opened), then reads it and judges its bytes.
Result examine(const QString &nativePath);

// The rules of opening for bytes that come from elsewhere (a rewrite of the
// document): Open, OpenNotUtf8, NotText or TooLarge.
Verdict judge(const QByteArray &bytes);

// Whether the verdict lets a document open.
bool opens(Verdict verdict);

// What the verdict stood in the way of: opening a file, or reading the file
// of an open document again.
enum class Purpose { Open, Reload };

// The message for a verdict other than Open. A refused reload says that the
// document keeps what it shows.
Dialogs::Message message(const Result &result, const QString &nativePath, Purpose purpose = Purpose::Open);

// "20.0 MB", "512 KB", "12 bytes".
QString sizeText(qint64 bytes);

} // namespace OpenableFile
