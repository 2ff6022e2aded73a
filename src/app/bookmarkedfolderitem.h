#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

// A reference to a file or folder that can be written into a settings value or
// a link and made back from it after a relaunch ("saved info"). On Linux there
// are no security-scoped bookmarks, so the saved info is simply the native
// path; a later macOS build keeps the same interface and stores bookmarks.
//
// A default-constructed item is null: it names no file (an untitled
// document's path, a saved info that could not be read).
class BookmarkedFolderItem
{
public:
    BookmarkedFolderItem() = default;

    // From a native path. A relative path is taken from the current folder; a
    // symbolic link is followed when it resolves. An empty path gives null.
    static BookmarkedFolderItem fromNativePath(const QString &nativePath);
    // From a shell path, whose backslashes escape the character after them.
    static BookmarkedFolderItem fromShellPath(const QString &shellPath);
    // From a file reference the program got elsewhere (a dialog, a drop, the
    // command line): the same as fromNativePath.
    static BookmarkedFolderItem FromFolderItem(const QString &nativePath);
    // From a saved-info string as SaveInfo() wrote it. Empty text, or text that
    // is not an absolute path, gives null. Never throws; the item may name a
    // file that no longer exists, so callers test exists().
    static BookmarkedFolderItem FromSaveInfo(const QString &saveInfo);
    // The saved info of a native path ("" for an empty one).
    static QString CreateSaveInfo(const QString &nativePath);

    bool isNull() const { return m_path.isEmpty(); }

    // The text that FromSaveInfo turns back into this item: the native path
    // ("" for null).
    QString SaveInfo() const { return m_path; }
    // The same text; the argument is kept for callers that pass one.
    QString SaveInfo(int) const { return SaveInfo(); }

    // The absolute, cleaned native path ("" for null).
    QString nativePath() const { return m_path; }
    // The native path with the shell's special characters backslash-escaped.
    QString shellPath() const;
    // A file: URL of the item.
    QUrl url() const;
    // The last part of the path ("notes.md").
    QString name() const;
    // The extension without its dot ("md"), as the name has it.
    QString extension() const;
    bool exists() const;
    bool isFolder() const;
    // The containing folder (null for null or the root).
    BookmarkedFolderItem parent() const;

    // Whether both name the same file, compared the way the file system
    // compares names (exactly on Linux). Null equals null only.
    bool sameFile(const BookmarkedFolderItem &other) const;

    bool operator==(const BookmarkedFolderItem &other) const { return m_path == other.m_path; }
    bool operator!=(const BookmarkedFolderItem &other) const { return !(*this == other); }

private:
    explicit BookmarkedFolderItem(const QString &absolutePath) : m_path(absolutePath) {}

    QString m_path;
};

Q_DECLARE_METATYPE(BookmarkedFolderItem)
