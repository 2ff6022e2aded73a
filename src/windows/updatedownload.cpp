/*
 * Names, places and checks a downloaded file, with no state shared between calls except the file
 * system. freeName and moveIntoPlace use the same numbering, but a name found free may be taken
 * later, so the move works through the candidates itself. Failures come back as an empty string or
 * nullopt.
 */
#include "windows/updatedownload.h"

#include "platform/filewriting.h"
#include "platform/specialfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdateDownload {
namespace {

bool taken(const QString &path)
{
    // exists() follows links and is false for a dangling one, hence the separate link test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The n-th name to try for `name`: the name itself, then "stem (1).suffix",
// "stem (2).suffix" and so on.
QString numbered(const QString &name, int n)
{
    if (n == 1)
        return name;
    // Only the part after the last dot counts as suffix: "setup.tar.gz" with n = 3 gives
    // "setup.tar (2).gz".
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = name.left(name.size() - suffix.size());
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(n - 1).arg(suffix);
}

} // namespace

QString fileName(const QUrl &url)
{
    // Decoding comes before the cuts, so encoded separators count too: "a%2Fb.exe" gives "b.exe".
    QString name = url.path(QUrl::FullyDecoded);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    qsizetype start = 0;
    while (start < name.size() && (name.at(start) == QLatin1Char('.') || name.at(start).isSpace()))
        ++start;
    name = name.mid(start).trimmed();
    return name.isEmpty() ? QStringLiteral("update") : name;
}

QString targetFolder()
{
    // mkpath also succeeds for a folder that already exists.
    for (const QString &folder : {SpecialFolders::downloads(), SpecialFolders::temporary()}) {
        if (!folder.isEmpty() && QDir().mkpath(folder))
            return folder;
    }
    return {};
}

QString freeName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString candidate = numbered(name, n);
        if (!taken(dir.filePath(candidate)))
            return candidate;
    }
}

QString moveIntoPlace(const QString &file, const QString &folder, const QString &name)
{
    const QDir dir(folder);
    return FileWriting::moveToFreeName(file, [&dir, &name](int n) { return dir.filePath(numbered(name, n)); });
}

std::optional<QString> md5(const QString &path, const std::function<bool(double)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 length = file.size();
    // An empty file skips the loop: progress is never called and the digest of no data is
    // returned.
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(chunkSize);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return std::nullopt;
        // An empty read without an error means the data has ended early; leaving here avoids
        // looping forever.
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        // A file of 2,500,000 bytes reports 40, 80 and 100.
        if (progress && !progress(length > 0 ? double(file.pos()) / double(length) * 100.0 : 100.0))
            return std::nullopt;
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

bool digestsMatch(const QString &expected, const QString &computed)
{
    // Without the emptiness tests, a missing digest would equal one that could not be computed.
    return !expected.isEmpty() && !computed.isEmpty() && expected.compare(computed, Qt::CaseInsensitive) == 0;
}

} // namespace UpdateDownload
