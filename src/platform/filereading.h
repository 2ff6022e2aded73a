#pragma once

#include <QByteArray>
#include <QString>

// Looking at a file on disk before trusting it, and reading it without ever
// blocking: a named pipe, a device or a socket that stands where a document,
// a side file or a password file is expected is refused, not opened.
namespace FileReading {

enum class Kind {
    Missing,   // nothing there (or a link that leads nowhere)
    Regular,
    Folder,
    Fifo,
    Device,
    Socket,
    Link,       // a symbolic link, looked at without following it
    Unreadable, // the look itself failed (no access to the folder, say)
};

// What a path names on disk, as one look saw it. Two looks of one unchanged
// file compare equal; a file written, replaced or moved in between does not.
struct Look
{
    Kind kind = Kind::Missing;
    // The path itself is a symbolic link; `linkTarget` is what it holds.
    bool isLink = false;
    QString linkTarget;
    // The file the path leads to (through a link, when it is one).
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    uint ownerId = 0;
    uint permissions = 0; // the mode's permission bits, 0777 and below
    // The system's words when the look failed (Kind::Unreadable).
    QString reason;

    bool exists() const { return kind != Kind::Missing && kind != Kind::Unreadable; }
    bool operator==(const Look &other) const;
};

// Looks at `path` without opening it. With `followLinks` false the path's own
// entry is looked at, so a link has the kind Link whatever it leads to.
Look look(const QString &path, bool followLinks = true);

// "a folder", "a named pipe (FIFO)", "a device", "a socket", "a link": what stands at a
// path that is not a regular file, for messages ("… is a named pipe (FIFO),
// not a file."). Empty for a regular file.
QString kindText(Kind kind);

// Why an entry, looked at without following links (look(path, false)), is
// not read or replaced as a file the program keeps for itself (a password
// file, a notes side file): "it is a link to "…"" whatever the link leads to
// (reading or replacing it would reach that), "it is a named pipe (FIFO)", "it
// is a device" or "it is a socket". "" for anything else.
QString entryRefusal(const Look &entry);

struct Contents
{
    QByteArray bytes;
    // The file as it was read (from the open file itself, so it is the one
    // whose bytes these are).
    Look look;
    // Why nothing was read; empty on success. `tooLarge` is set when the file
    // holds more than the limit, and then `look.size` is at least limit + 1.
    QString error;
    bool tooLarge = false;
};

// Reads the whole regular file at `path`, at most `limit` bytes. Anything
// else (missing, a folder, a FIFO, a device, a socket, or with `followLinks`
// false a link) is refused with a reason and never blocks: the kind is looked
// at first and checked again on the opened file, so a FIFO swapped in between
// is not waited on either.
Contents read(const QString &path, qint64 limit, bool followLinks = true);

} // namespace FileReading
