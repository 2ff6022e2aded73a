#include "app/homedocument.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/privatefiles.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString recentScheme = QStringLiteral("recent");

// The folder the Home document goes into, private to the user. Made again
// whenever it went missing. When another user squats on the usual name, a
// folder with a random name takes its place for the rest of the run.
QString homeFolder()
{
    const QString folder = SpecialFolders::privateTemporaryFolder(Identity::bundleIdentifier());
    if (!folder.isEmpty())
        return folder;
    static QString fallback;
    if (fallback.isEmpty() || !QFileInfo(fallback).isDir()) {
        QTemporaryDir made(QDir(SpecialFolders::temporary()).filePath(Identity::bundleIdentifier() + QStringLiteral("-XXXXXX")));
        made.setAutoRemove(false);
        if (!made.isValid())
            throw RuntimeException(QStringLiteral("The folder for the Home document could not be made."));
        fallback = made.path();
    }
    return fallback;
}

} // namespace

QString HomeDocument::text(const QString &templateText, const QList<BookmarkedFolderItem> &files)
{
    QString result = templateText;
    return result.replace(placeholder(), recentsText(files));
}

QString HomeDocument::write(const QString &templatePath, const QList<BookmarkedFolderItem> &files)
{
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly))
        throw RuntimeException(QStringLiteral("The Home document's template \"%1\" could not be read.").arg(templatePath));
    const QString templateText = QString::fromUtf8(templateFile.readAll());

    const QString path = QDir(homeFolder()).filePath(QStringLiteral("home.md"));
    if (!FileWriting::replaceWhole(path, text(templateText, files).toUtf8()).isEmpty())
        throw RuntimeException(QStringLiteral("The Home document \"%1\" could not be written.").arg(path));
    PrivateFiles::noteMade(path);
    return path;
}

QString HomeDocument::recentsText(const QList<BookmarkedFolderItem> &files)
{
    if (files.isEmpty())
        return QStringLiteral("No recent files to display.");
    QStringList lines;
    for (const BookmarkedFolderItem &file : files) {
        lines << QStringLiteral("- [") + escapeText(file.name()) + QStringLiteral("](") + recentLink(file)
                     + QStringLiteral(")<br /><sup>") + escapeText(file.nativePath()) + QStringLiteral("</sup>");
    }
    return lines.join(QLatin1Char('\n'));
}

QString HomeDocument::recentLink(const BookmarkedFolderItem &file)
{
    return recentScheme + QStringLiteral("://") + QString::fromLatin1(QUrl::toPercentEncoding(file.SaveInfo(), "/"));
}

BookmarkedFolderItem HomeDocument::fileFromRecentLink(const QUrl &link)
{
    if (link.scheme().compare(recentScheme, Qt::CaseInsensitive) != 0)
        return {};
    // "recent:///home/ann/a.md": empty host, the saved info as the path.
    return BookmarkedFolderItem::FromSaveInfo(link.host(QUrl::FullyDecoded) + link.path(QUrl::FullyDecoded));
}

BookmarkedFolderItem HomeDocument::fileFromRecentLink(const QString &link)
{
    return fileFromRecentLink(QUrl(link));
}

QString HomeDocument::escapeText(const QString &text)
{
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        // Markdown and HTML punctuation: a backslash makes each one literal,
        // also "<" and "&", which would otherwise open a tag or an entity.
        case '\\': case '`': case '*': case '_': case '[': case ']': case '(': case ')': case '!': case '~':
        case '|': case '#': case '$': case '{': case '}': case '<': case '>': case '&': case '"':
            result += QLatin1Char('\\');
            result += c;
            break;
        default:
            // A line end in a file name would end the list item early.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                result += QStringLiteral("&#%1;").arg(c.unicode());
            else
                result += c;
        }
    }
    return result;
}
