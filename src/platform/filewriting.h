#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writing whole files the two ways the program needs, and moving a file to a
// name nothing holds yet.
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

// Moves the file at `path` to the first of the paths `candidate(1)`,
// `candidate(2)`, ... (at most `attempts` of them) that nothing holds, not
// even a link that leads nowhere. Each move is one step that never replaces
// anything, so a name taken meanwhile only sends the file on to the next one.
// Returns the new path, or an empty string when the file could not be moved
// (it then stays where it was).
QString moveToFreeName(const QString &path, const std::function<QString(int n)> &candidate, int attempts = 1000);

// Sets a damaged stored file aside beside itself, as "<path>.damaged", else
// "<path>.damaged-2" and so on, never over an earlier one. Returns where it
// went, or an empty string when it could not be moved.
QString setAside(const QString &path);

} // namespace FileWriting
