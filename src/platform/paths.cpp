/*
 * Converts paths to and from their backslash-escaped form, compares them and takes stamps of
 * files. The conversions and the plain comparison work on the text alone, while following links
 * and taking a stamp ask the file system, so those answers hold only for the moment of the call.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Paths {
namespace {

bool needsEscape(QChar c)
{
    // Both halves of a surrogate pair lie above this bound, so no backslash ever splits one.
    if (c.unicode() >= 0x80)
        return false;
    if (c.isLetterOrNumber())
        return false;
    switch (c.unicode()) {
    case '/': case '.': case '_': case '-': case '+': case ',': case ':': case '@': case '%':
        return false;
    default:
        return true;
    }
}

// Where a write to `path` lands: its links followed, as a save that replaces
// a file follows them; a file not there yet lies in its folder's own place.
QString resolved(const QString &path)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A chain longer than the system follows leads nowhere a write could go.
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info.setFile(info.symLinkTarget());
    // Empty when the file does not exist, which is why the links were followed by hand above: a
    // link to a missing file has already become its target here, and only the folder is left to
    // resolve.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

} // namespace

QString shellFromNative(const QString &nativePath)
{
    QString result;
    result.reserve(nativePath.size() + 8);
    for (const QChar c : nativePath) {
        if (needsEscape(c))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QString nativeFromShell(const QString &shellPath)
{
    QString result;
    result.reserve(shellPath.size());
    for (qsizetype i = 0; i < shellPath.size(); ++i) {
        const QChar c = shellPath.at(i);
        // Stepping past the escaped character keeps it from opening an escape itself: two
        // backslashes in a row give one.
        if (c == QLatin1Char('\\') && i + 1 < shellPath.size()) {
            result += shellPath.at(++i);
            continue;
        }
        result += c;
    }
    return result;
}

bool sameFile(const QString &a, const QString &b)
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

bool leadToSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return sameFile(a, b) || sameFile(resolved(a), resolved(b));
}

} // namespace Paths

namespace Paths {

FileStamp stampOf(const QString &nativePath)
{
    namespace fs = std::filesystem;
    // With an error code these calls do not throw; a size or time that cannot be read becomes the
    // library's error value in the stamp.
    std::error_code error;
    const fs::path file(QFile::encodeName(nativePath).toStdString());
    FileStamp stamp;
    stamp.type = fs::status(file, error).type();
    // Anything but a regular file keeps size 0 and the default time, so two stamps of a folder are
    // equal whatever changed inside it.
    if (stamp.type == fs::file_type::regular) {
        stamp.size = fs::file_size(file, error);
        stamp.modified = fs::last_write_time(file, error);
    }
    return stamp;
}

} // namespace Paths
