#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QWidget;

// What a folder given to the main window stands for.
namespace FolderWalk {

// The folder's own "index.md" when it has one that exists, else "".
QString indexFile(const QString &folder);

// Every file beneath `folder`, breadth-first: the folder's own files in
// listing order, then those one level down, folder by folder, and so on.
// Symbolic links are followed, but each folder is entered once, so a link to
// the folder itself or to an ancestor ends nowhere. Safe on any thread: once
// `stopped` is set it ends soon with what it found; `found` counts the files
// as it goes.
QStringList collect(const QString &folder, const std::atomic<bool> *stopped = nullptr,
                    std::atomic<qsizetype> *found = nullptr);

// collect() on a worker thread, the interface staying live: a folder can hold
// a whole disk. When it takes longer than a moment a progress window over
// `parent` counts the files and lets the user cancel. Nothing when the user
// cancelled.
std::optional<QStringList> collectWhileShowingProgress(const QString &folder, QWidget *parent);

} // namespace FolderWalk
