#include "preview/previewlinks.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace PreviewLinks {

Kind kindOf(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = colon < 0 ? url : url.left(colon);
    if (scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return Kind::File;
    if (scheme.compare(QLatin1String("recent"), Qt::CaseInsensitive) == 0)
        return Kind::Recent;
    return Kind::External;
}

QString linkPathFromWritten(const QString &written)
{
    QString path = written;
    const qsizetype end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0)
        path.truncate(end);
    return QUrl::fromPercentEncoding(path.toUtf8());
}

QString linkPathFromUrl(const QString &url, const QString &documentFolder)
{
    const QString target = QUrl(url).toLocalFile();
    if (target.isEmpty())
        return {};
    return QDir(documentFolder).relativeFilePath(target);
}

QString walk(const QString &documentFolder, const QString &linkPath)
{
    if (documentFolder.isEmpty())
        return {};
    QString current = QDir::cleanPath(documentFolder);
    const QStringList parts = linkPath.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (current == QLatin1String("/"))
                return {};
            current = QFileInfo(current).path();
            continue;
        }
        const QString child = current == QLatin1String("/") ? QLatin1Char('/') + part : current + QLatin1Char('/') + part;
        if (!QFileInfo::exists(child))
            return {};
        current = child;
    }
    return current;
}

} // namespace PreviewLinks
