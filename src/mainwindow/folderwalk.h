#pragma once

#include <QString>
#include <QStringList>

// What a folder given to the main window stands for.
namespace FolderWalk {

// The folder's own "index.md" when it has one that exists, else "".
QString indexFile(const QString &folder);

// Every file beneath `folder`, breadth-first: the folder's own files in
// listing order, then those one level down, folder by folder, and so on.
// Symbolic links are followed, but each folder is entered once, so a link to
// the folder itself or to an ancestor ends nowhere.
QStringList collect(const QString &folder);

} // namespace FolderWalk
