/*
 * Walks a folder tree with a growing queue instead of recursion, and can run that walk on a worker
 * while a progress window counts along. The worker and the interface share just two atomics during
 * the walk: the stop flag and the count.
 */
#include "mainwindow/folderwalk.h"

#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace FolderWalk {

QString indexFile(const QString &folder)
{
    const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.md")));
    return index.exists() && !index.isDir() ? index.absoluteFilePath() : QString();
}

QStringList collect(const QString &folder, const std::atomic<bool> *stopped, std::atomic<qsizetype> *found)
{
    QStringList files;
    QStringList queue{QFileInfo(folder).absoluteFilePath()};
    QSet<QString> entered;
    // The size is read again at each turn because the loop appends to the queue. With b.md and
    // sub/c.md, the queue grows from the folder to b.md and sub, then c.md, so the files come out
    // as b.md, c.md.
    for (qsizetype position = 0; position < queue.size(); ++position) {
        if (stopped && *stopped)
            break;
        const QFileInfo item(queue.at(position));
        if (!item.isDir()) {
            files << item.absoluteFilePath();
            if (found)
                *found = files.size();
            continue;
        }
        // The folder the path really is: a link to a folder already entered
        // adds nothing.
        const QString real = item.canonicalFilePath();
        // The canonical path is empty when the folder no longer exists, so one deleted during the
        // walk is skipped.
        if (real.isEmpty() || entered.contains(real))
            continue;
        entered.insert(real);
        const QFileInfoList children = QDir(item.absoluteFilePath())
                                           .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &child : children)
            queue << child.absoluteFilePath();
    }
    return files;
}

std::optional<QStringList> collectWhileShowingProgress(const QString &folder, QWidget *parent)
{
    QStringList files;
    std::atomic<qsizetype> found{0};
    Dialogs::Wait wait;
    wait.title = QStringLiteral("Loading Multiple Files");
    wait.message = QStringLiteral("Looking for files in \u201C%1\u201D\u2026").arg(QDir::toNativeSeparators(folder));
    wait.progress = [&found]() { return QStringLiteral("%1 files found so far.").arg(found.load()); };
    const bool ended = Dialogs::runWithProgress(wait, [&](const std::atomic<bool> &stopped) {
        files = collect(folder, &stopped, &found);
    }, parent);
    // A cancelled walk leaves a partial list, which is dropped so that nobody takes it for the
    // whole folder.
    if (!ended)
        return std::nullopt;
    return files;
}

} // namespace FolderWalk
