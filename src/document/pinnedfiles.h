#pragma once

#include <QString>
#include <QStringList>

// The pinned files: the setting "pinnedFiles", a compact JSON array of the
// pinned files' saved-info strings (their native paths), the most recently
// pinned first. The main window asks whether a document is pinned whenever it
// paints a row, so the list is read from the settings file only when that
// file has changed since the last reading.
namespace PinnedFiles {

// Whether the file is in the list; false for "".
bool isPinned(const QString &nativePath);

// The pinned files in saved order (most recently pinned first); entries that
// name no file are left out.
QStringList files();

// Pins the file first in the list, or unpins it, dropping every other entry
// that names it; entries that name no file stay. Stores the list even when
// nothing changed. Does nothing for "".
void setPinned(const QString &nativePath, bool pinned);

// The same two on a list's text, for tests. A text that is not a JSON array
// reads as an empty list.
bool contains(const QString &listText, const QString &nativePath);
QString assigned(const QString &listText, const QString &nativePath, bool pinned);

} // namespace PinnedFiles
