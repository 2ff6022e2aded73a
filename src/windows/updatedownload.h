#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// Where a downloaded update goes and how it is checked, as plain functions
// over files. The download is written under a temporary name beside its
// target and moved into place only once its digest matched; it never
// replaces, or writes through, a file that is already there.
namespace UpdateDownload {

// The file name for a download from `url`: the last segment of its path
// (decoded), without folders (no "/" or "\" survive), control characters
// or leading dots and blanks; "update" when nothing is left.
QString fileName(const QUrl &url);

// The user's Downloads folder, else the temporary folder; made when missing.
// Empty when neither can be made.
QString targetFolder();

// `name` in `folder` when nothing of that name is there (not even a link
// that leads nowhere), else the first free "stem (n).suffix".
QString freeName(const QString &folder, const QString &name);

// Moves the finished `file` into `folder` under `name`, or under the next
// free name when another file takes that one meanwhile. Never replaces
// anything. Returns the new path, or an empty string when it could not be
// moved (the file then stays where it was).
QString moveIntoPlace(const QString &file, const QString &folder, const QString &name);

// How many bytes the digest reads at a time.
inline constexpr qint64 chunkSize = 1000000;

// The MD5 of the file at `path` as 32 lower-case hexadecimal digits, read in
// chunks of chunkSize bytes; after each chunk `progress` hears the share
// read so far in per cent and may answer false to stop. Nothing when the
// file cannot be opened or read, or when stopped.
std::optional<QString> md5(const QString &path, const std::function<bool(double percent)> &progress = {});

// Whether `computed` is the digest `expected` names (letter case ignored).
// An empty digest on either side never matches.
bool digestsMatch(const QString &expected, const QString &computed);

} // namespace UpdateDownload
