#include "platform/privatefiles.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/paths.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace PrivateFiles {
namespace {

// The files noted as made, with what they looked like then.
QHash<QString, Paths::FileStamp> &made()
{
    static QHash<QString, Paths::FileStamp> files;
    return files;
}

} // namespace

Written write(Folder folder, const QString &name, const QByteArray &bytes)
{
    Written result;
    if (folder == Folder::Shared) {
        result.folder = SpecialFolders::privateTemporaryFolder(Identity::bundleIdentifier());
        if (result.folder.isEmpty()) {
            return {QString(), QString(), QStringLiteral("The folder %1 cannot be made private.")
                                                  .arg(QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier()))};
        }
    } else {
        // QTemporaryDir makes the folder readable by the user only.
        QTemporaryDir made(QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier() + QStringLiteral("-XXXXXX")));
        made.setAutoRemove(false);
        if (!made.isValid())
            return {QString(), QString(), made.errorString()};
        result.folder = made.path();
    }

    result.file = QDir(result.folder).filePath(name);
    const QString reason = FileWriting::createNew(result.file, bytes);
    if (!reason.isEmpty()) {
        if (folder == Folder::Own)
            QDir(result.folder).removeRecursively();
        return {QString(), QString(), result.file + QStringLiteral(": ") + reason};
    }
    if (folder == Folder::Shared)
        noteMade(result.file);
    return result;
}

void noteMade(const QString &file)
{
    made().insert(file, Paths::stampOf(file));
}

void removeMade()
{
    QSet<QString> folders;
    for (auto it = made().cbegin(); it != made().cend(); ++it) {
        if (Paths::stampOf(it.key()) == it.value())
            QFile::remove(it.key());
        folders.insert(QFileInfo(it.key()).path());
    }
    made().clear();
    // rmdir() takes a folder only when it is empty.
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folder);
}

} // namespace PrivateFiles
