#include "platform/filewriting.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Moves `from` to `to` unless something is there. Returns 0, else the
// system's error (EEXIST: the name is taken).
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Some file systems cannot rename this way; a hard link does the same.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

namespace FileWriting {

QString replaceWhole(const QString &path, const QByteArray &bytes, bool ownerOnly)
{
    QSaveFile file(path);
    // Unbuffered, so that a short write shows in write()'s count: through a
    // buffer, a failed flush could still let commit() replace the old file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (ownerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("The file could not be written whole.") : reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString createNew(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        file.remove();
        return reason;
    }
    file.close();
    return {};
}

QString moveToFreeName(const QString &path, const std::function<QString(int n)> &candidate, int attempts)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= attempts; ++n) {
        const QString target = candidate(n);
        const int error = moveWithoutReplacing(from, QFile::encodeName(target));
        if (error == 0)
            return target;
        if (error != EEXIST)
            break;
    }
    return {};
}

QString setAside(const QString &path)
{
    return moveToFreeName(path, [&path](int n) {
        return path + QStringLiteral(".damaged") + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
    });
}

} // namespace FileWriting
