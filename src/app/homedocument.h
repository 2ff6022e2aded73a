#pragma once

#include "app/bookmarkedfolderitem.h"

#include <QList>
#include <QString>
#include <QUrl>

// The generated Home document, its text and its file: the template with every
// "[[RECENTS]]" replaced by one list line per recent file, and the "recent:"
// links those lines carry.
class HomeDocument
{
public:
    // The placeholder the template holds (anywhere, any number of times).
    static QString placeholder() { return QStringLiteral("[[RECENTS]]"); }

    // The template with every placeholder replaced by recentsText(files).
    static QString text(const QString &templateText, const QList<BookmarkedFolderItem> &files);

    // Writes text(template, files), the template read from `templatePath`,
    // as "home.md" in a folder private to the user (made again when it went
    // missing; when another user holds its usual name, a folder of a random
    // name for the rest of the run), and returns the path written. Throws
    // RuntimeException when the template cannot be read or the document
    // cannot be written.
    static QString write(const QString &templatePath, const QList<BookmarkedFolderItem> &files);

    // One line per file, joined by line feeds, no line feed after the last:
    // "- [name](recent link)<br /><sup>native path</sup>", or
    // "No recent files to display." when there are none. Names and paths are
    // escaped, so a file name cannot add markup to the page.
    static QString recentsText(const QList<BookmarkedFolderItem> &files);

    // The link to a recent file: "recent://" and its saved info,
    // percent-encoded so that blanks, brackets and letters beyond ASCII
    // survive the Markdown link ("recent:///home/ann/My%20Notes.md").
    static QString recentLink(const BookmarkedFolderItem &file);

    // The file a clicked "recent:" link names; null for any other link.
    // Takes the link as the page reports it (encoded or not).
    static BookmarkedFolderItem fileFromRecentLink(const QUrl &link);
    static BookmarkedFolderItem fileFromRecentLink(const QString &link);

    // `text` made safe as Markdown inline text and as HTML: characters that
    // Markdown or HTML would read as markup come out literally.
    static QString escapeText(const QString &text);
};
