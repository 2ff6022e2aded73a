/*
 * Sorts paths by folder or name ending alone, never by content, and words the note about those
 * left out.
 */
#include "mainwindow/openablepaths.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace OpenablePaths {

bool isMarkdownName(const QString &path)
{
    // Only the part after the last dot counts: "a.txt.md" and "A.MD" match, "a.md.txt" does not.
    return QFileInfo(path).suffix().compare(QLatin1String("md"), Qt::CaseInsensitive) == 0;
}

bool isOpenable(const QString &path)
{
    return QFileInfo(path).isDir() || isMarkdownName(path);
}

QStringList fromDrag(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        // Web links in a drag are dropped without a word, as they have no local path.
        if (!url.isLocalFile())
            continue;
        paths << url.toLocalFile();
    }
    return paths;
}

Dialogs::Message notOpened(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QStringLiteral("\"%1\"").arg(QFileInfo(path).fileName());
    // The names go in last, so a "%1" inside a file name is not taken for a placeholder.
    const QString text = names.size() == 1 ? QStringLiteral("The file %1 was not opened.").arg(names.first())
                                           : QStringLiteral("%1 files were not opened: %2.").arg(names.size()).arg(names.join(QStringLiteral(", ")));
    return Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Open Markdown File"), text,
                            QStringLiteral("Marvolin opens Markdown files whose names end in \".md\"."));
}

} // namespace OpenablePaths
