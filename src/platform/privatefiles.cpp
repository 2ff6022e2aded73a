#include "platform/privatefiles.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QTemporaryDir>

namespace PrivateFiles {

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
    return result;
}

} // namespace PrivateFiles
