/*
 * Finds out what a path names and reads regular files up to a size limit, with one version for
 * Unix and one built on Qt alone. In both, read() first goes through looked(), which pairs a
 * look() with the refusal for it, and stops there when the refusal is not empty. The Unix version
 * then opens the file and replaces that first look with one taken from the descriptor, so kind,
 * size and bytes describe the same file. Failures come back as text in the result, not as
 * exceptions.
 */
#include "platform/filereading.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileReading {

bool Look::operator==(const Look &other) const
{
    // Owner, permissions and reason are left out, so a file whose mode alone changed still
    // compares equal.
    return kind == other.kind && isLink == other.isLink && linkTarget == other.linkTarget && device == other.device
        && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Regular:
        return {};
    case Kind::Missing:
        return QStringLiteral("nothing");
    case Kind::Folder:
        return QStringLiteral("a folder");
    case Kind::Fifo:
        return QStringLiteral("a named pipe (FIFO)");
    case Kind::Device:
        return QStringLiteral("a device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::Link:
        return QStringLiteral("a link");
    case Kind::Unreadable:
        return QStringLiteral("something that cannot be looked at");
    }
    return {};
}

QString entryRefusal(const Look &entry)
{
    switch (entry.kind) {
    case Kind::Link:
        return QStringLiteral("it is a link to \"%1\"").arg(entry.linkTarget);
    case Kind::Fifo:
    case Kind::Device:
    case Kind::Socket:
        return QStringLiteral("it is %1").arg(kindText(entry.kind));
    default:
        return {};
    }
}

namespace {

// Why `look` is not a file that can be read, or "" when it is one.
QString refusal(const Look &look, bool followLinks)
{
    // Tested before the kind: a link looked at without following has the kind Link, and the switch
    // below would refuse it without naming its target.
    if (!followLinks && look.isLink)
        return QStringLiteral("It is a link to \"%1\", not a file.").arg(look.linkTarget);
    switch (look.kind) {
    case Kind::Regular:
        return {};
    case Kind::Missing:
        return QStringLiteral("The file does not exist.");
    // The system's own words, which failed() stored during the look.
    case Kind::Unreadable:
        return look.reason;
    default:
        return QStringLiteral("It is %1, not a file.").arg(kindText(look.kind));
    }
}

// What a reading starts from: the path looked at, and why it is refused
// before anything is opened, if it is.
Contents looked(const QString &path, bool followLinks)
{
    Contents contents;
    contents.look = look(path, followLinks);
    contents.error = refusal(contents.look, followLinks);
    return contents;
}

} // namespace

#ifdef Q_OS_UNIX

namespace {

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    // Whatever is left counts as a device, even a link's own entry, so look() has to set
    // Kind::Link itself after calling fill().
    return Kind::Device;
}

void fill(Look &look, const struct stat &status)
{
    look.kind = kindOf(status.st_mode);
    look.device = quint64(status.st_dev);
    look.inode = quint64(status.st_ino);
    look.size = qint64(status.st_size);
#if defined(Q_OS_MACOS)
    look.modifiedNs = qint64(status.st_mtimespec.tv_sec) * 1000000000 + status.st_mtimespec.tv_nsec;
#else
    // Widened to 64 bits before multiplying, so the product cannot overflow a narrower time type.
    // 2 s and 5 ns give 2000000005.
    look.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
    look.ownerId = uint(status.st_uid);
    // Drops the file type and the set-id and sticky bits: 0100644 becomes 0644.
    look.permissions = uint(status.st_mode & 0777);
}

void failed(Look &look, int error)
{
    // A parent that is not a folder (ENOTDIR) and links that run in a circle (ELOOP) count as
    // nothing there, just like a missing name.
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
        look.kind = Kind::Missing;
    } else {
        look.kind = Kind::Unreadable;
        look.reason = qt_error_string(error);
    }
}

} // namespace

Look look(const QString &path, bool followLinks)
{
    Look look;
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    // lstat describes a link itself, where stat would silently describe its target and the link
    // would go unnoticed.
    if (::lstat(native.constData(), &status) != 0) {
        failed(look, errno);
        return look;
    }
    if (S_ISLNK(status.st_mode)) {
        look.isLink = true;
        look.linkTarget = QFileInfo(path).symLinkTarget();
        if (!followLinks) {
            // The link's own entry: it is not the file, whatever it leads to.
            fill(look, status);
            look.kind = Kind::Link;
            return look;
        }
        // Overwrites `status` with the target's. If the link leads nowhere the kind becomes
        // Missing, but isLink and linkTarget stay set.
        if (::stat(native.constData(), &status) != 0) {
            failed(look, errno);
            return look;
        }
    }
    fill(look, status);
    return look;
}

Contents read(const QString &path, qint64 limit, bool followLinks)
{
    Contents contents = looked(path, followLinks);
    if (!contents.error.isEmpty())
        return contents;
    // Opening never waits: not on a FIFO that was swapped in since the look,
    // and not on a terminal becoming ours.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // If a link has taken the file's place since the look, open() now fails instead of following
    // it.
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        // Saved at once, because later calls may change errno.
        const int error = errno;
        contents.error = error == ELOOP ? refusal(look(path, false), false) : qt_error_string(error);
        return contents;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        contents.error = qt_error_string(errno);
        ::close(fd);
        return contents;
    }
    const bool wasLink = contents.look.isLink;
    const QString linkTarget = contents.look.linkTarget;
    // Starts afresh so that nothing of the first look mixes with the opened file. Only the link
    // details are carried over, since fstat sees just the file the link led to.
    contents.look = Look();
    contents.look.isLink = wasLink;
    contents.look.linkTarget = linkTarget;
    fill(contents.look, status);
    if (contents.look.kind != Kind::Regular) {
        // Passes true because the link question is settled by now and only the kind matters.
        contents.error = refusal(contents.look, true);
        ::close(fd);
        return contents;
    }
    if (contents.look.size > limit) {
        contents.tooLarge = true;
        ::close(fd);
        return contents;
    }
    // The size is only a hint: the file may grow while it is read.
    contents.bytes.resize(qsizetype(qMax<qint64>(contents.look.size, 0) + 1));
    qint64 total = 0;
    for (;;) {
        // The buffer starts one byte larger than the file, so an unchanged file leaves room for
        // the read that returns 0 and ends the loop. A full buffer means the file grew: with limit
        // 100 and size 10, 11 bytes fill up and the buffer goes to min(4096, 101) = 101. Once
        // those are full too, the total is over the limit and reading stops.
        if (total == contents.bytes.size()) {
            if (total > limit)
                break;
            contents.bytes.resize(qsizetype(qMin<qint64>(qMax<qint64>(total * 2, 4096), limit + 1)));
        }
        const ssize_t got = ::read(fd, contents.bytes.data() + total, size_t(contents.bytes.size() - total));
        if (got < 0) {
            // A signal interrupted the call before any byte arrived, so it is simply repeated.
            if (errno == EINTR)
                continue;
            contents.error = qt_error_string(errno);
            contents.bytes.clear();
            ::close(fd);
            return contents;
        }
        if (got == 0)
            break;
        total += got;
    }
    ::close(fd);
    if (total > limit) {
        contents.tooLarge = true;
        // The size taken at opening may be within the limit although more was read; raising it
        // keeps it at limit + 1 or above.
        contents.look.size = qMax(contents.look.size, total);
        contents.bytes.clear();
        return contents;
    }
    // Cuts off the unused end of the buffer, at least the one spare byte.
    contents.bytes.truncate(qsizetype(total));
    return contents;
}

#else

// Without POSIX calls: Qt's view of the file, which cannot tell a FIFO from
// a file as surely; kept so that the program builds everywhere.
Look look(const QString &path, bool followLinks)
{
    Look look;
    const QFileInfo info(path);
    look.isLink = info.isSymLink();
    if (look.isLink)
        look.linkTarget = info.symLinkTarget();
    if (look.isLink && !followLinks) {
        look.kind = Kind::Link;
        return look;
    }
    // Leaves the default kind, Missing, while a link that leads nowhere keeps its isLink and
    // linkTarget.
    if (!info.exists())
        return look;
    look.kind = info.isDir() ? Kind::Folder : info.isFile() ? Kind::Regular : Kind::Device;
    look.size = info.size();
    // Milliseconds scaled to nanoseconds, the unit of the field. Device and inode stay 0 here, so
    // comparing two looks rests on the other fields.
    look.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return look;
}

Contents read(const QString &path, qint64 limit, bool followLinks)
{
    Contents contents = looked(path, followLinks);
    if (!contents.error.isEmpty())
        return contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
    contents.bytes = file.read(limit + 1);
    if (contents.bytes.size() > limit) {
        contents.tooLarge = true;
        contents.look.size = qMax<qint64>(contents.look.size, contents.bytes.size());
        contents.bytes.clear();
    }
    return contents;
}

#endif

} // namespace FileReading
