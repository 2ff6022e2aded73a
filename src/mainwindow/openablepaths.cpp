#include "mainwindow/openablepaths.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace OpenablePaths {

bool isMarkdownName(const QString &path)
{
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
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (isOpenable(path))
            paths << path;
    }
    return paths;
}

} // namespace OpenablePaths
