#include "mainwindow/folderwalk.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace FolderWalk {

QString indexFile(const QString &folder)
{
    const QFileInfo index(QDir(folder).filePath(QStringLiteral("index.md")));
    return index.exists() && !index.isDir() ? index.absoluteFilePath() : QString();
}

QStringList collect(const QString &folder)
{
    QStringList files;
    QStringList queue{QFileInfo(folder).absoluteFilePath()};
    QSet<QString> entered;
    for (qsizetype position = 0; position < queue.size(); ++position) {
        const QFileInfo item(queue.at(position));
        if (!item.isDir()) {
            files << item.absoluteFilePath();
            continue;
        }
        // The folder the path really is: a link to a folder already entered
        // adds nothing.
        const QString real = item.canonicalFilePath();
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

} // namespace FolderWalk
