/*
 * Asks Qt for each folder at every call; the only state kept is the override that setResources()
 * stores and resources() looks at first.
 */
#include "platform/specialfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace SpecialFolders {
namespace {

QString &resourcesOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString applicationData()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString temporary()
{
    return QDir::tempPath();
}

QString downloads()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString home()
{
    return QDir::homePath();
}

QString resources()
{
    // An empty override counts as none, so setting an empty string brings back the folder beside
    // the executable.
    if (!resourcesOverride().isEmpty())
        return resourcesOverride();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
}

void setResources(const QString &folder)
{
    resourcesOverride() = folder;
}

QString privateTemporaryFolder(const QString &name)
{
    const QString path = QDir(temporary()).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is let through because an earlier run may have left the folder; the checks below
    // decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info {};
    // lstat: a symbolic link planted under our name must not redirect us.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    // A folder of this user with other permission bits, such as 0755, is set to 0700 rather than
    // refused.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return path;
}

} // namespace SpecialFolders
