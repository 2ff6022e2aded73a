#pragma once

#include <QByteArray>
#include <QString>

// Writing whole files the two ways the program needs.
namespace FileWriting {

// Replaces the file at `path` with `bytes` in one step: until everything is on
// disk the old file stays whole, and a short write (a full disk, a size limit)
// is caught rather than committed. With `ownerOnly` the file is readable by the
// user only from the moment it exists. Returns an empty string on success, else
// the reason.
QString replaceWhole(const QString &path, const QByteArray &bytes, bool ownerOnly = false);

// Creates the file at `path`, which must not exist yet, holding `bytes`: a file
// of someone else's making is never written through. On failure nothing is left
// behind. Returns an empty string on success, else the reason.
QString createNew(const QString &path, const QByteArray &bytes);

} // namespace FileWriting
