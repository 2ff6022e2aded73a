#pragma once

#include "platform/dialogs.h"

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
    Unreadable,
    NotText,       // holds NUL bytes
    TooLarge,
};

struct Result
{
    Verdict verdict = Verdict::Open;
    qint64 size = 0;
    QString reason; // the system's words, for Unreadable
};

// Looks at the file: its kind, its size, and its bytes.
Result examine(const QString &nativePath);

// Whether the verdict lets a document open.
bool opens(Verdict verdict);

// The message for a verdict other than Open.
Dialogs::Message message(const Result &result, const QString &nativePath);

// "20.0 MB", "512 KB", "12 bytes".
QString sizeText(qint64 bytes);

} // namespace OpenableFile
