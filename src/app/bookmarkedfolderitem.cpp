#include "app/bookmarkedfolderitem.h"

#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

BookmarkedFolderItem BookmarkedFolderItem::fromNativePath(const QString &nativePath)
{
    if (nativePath.isEmpty())
        return {};
    const QFileInfo info(nativePath);
    // Follow links so that a file opened through a link and directly is one
    // document and one recent entry. A dangling link or a file that does not
    // exist yet keeps its own (cleaned) path.
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    return BookmarkedFolderItem(path);
}

BookmarkedFolderItem BookmarkedFolderItem::fromShellPath(const QString &shellPath)
{
    return fromNativePath(Paths::nativeFromShell(shellPath));
}

BookmarkedFolderItem BookmarkedFolderItem::FromFolderItem(const QString &nativePath)
{
    return fromNativePath(nativePath);
}

BookmarkedFolderItem BookmarkedFolderItem::FromSaveInfo(const QString &saveInfo)
{
    // A relative path in stored text would depend on whatever folder the
    // program happens to run in: it names nothing.
    if (saveInfo.isEmpty() || !QDir::isAbsolutePath(saveInfo))
        return {};
    return fromNativePath(saveInfo);
}

QString BookmarkedFolderItem::CreateSaveInfo(const QString &nativePath)
{
    return fromNativePath(nativePath).SaveInfo();
}

QString BookmarkedFolderItem::shellPath() const
{
    return Paths::shellFromNative(m_path);
}

QUrl BookmarkedFolderItem::url() const
{
    return isNull() ? QUrl() : QUrl::fromLocalFile(m_path);
}

QString BookmarkedFolderItem::name() const
{
    return QFileInfo(m_path).fileName();
}

QString BookmarkedFolderItem::extension() const
{
    return QFileInfo(m_path).suffix();
}

bool BookmarkedFolderItem::exists() const
{
    return !isNull() && QFileInfo::exists(m_path);
}

bool BookmarkedFolderItem::isFolder() const
{
    return !isNull() && QFileInfo(m_path).isDir();
}

BookmarkedFolderItem BookmarkedFolderItem::parent() const
{
    if (isNull() || m_path == QLatin1String("/"))
        return {};
    return BookmarkedFolderItem(QFileInfo(m_path).absolutePath());
}

bool BookmarkedFolderItem::sameFile(const BookmarkedFolderItem &other) const
{
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    return Paths::sameFile(m_path, other.m_path);
}
