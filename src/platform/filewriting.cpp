#include "platform/filewriting.h"

#include <QFile>
#include <QSaveFile>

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

} // namespace FileWriting
