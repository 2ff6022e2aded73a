#pragma once

#include <QByteArray>
#include <QString>

// Page files: the pages the web views load and print hold a document's text,
// so they go where only the user can read them, and each is a new file of
// the program's own making, never one that was there already.
namespace PrivateFiles {

// The folder a page file goes into, inside the temporary folder.
enum class Folder {
    // The program's private folder, named after the bundle identifier; kept
    // for the run and shared by every page that lives as long as it. What
    // goes there is removed by removeMade() when the program quits.
    Shared,
    // A new folder for this one file, under a name nobody could predict;
    // whoever asked for it removes it when the page is done.
    Own,
};

struct Written
{
    QString file;   // the page file; empty when it could not be written
    QString folder; // the folder it is in
    QString error;  // why it could not be written; empty when it was
};

// Writes `bytes` into a new file named `name` in `folder`. On failure nothing
// is left behind (an own folder is removed again) and `error` says why.
Written write(Folder folder, const QString &name, const QByteArray &bytes);

// Notes that this process made (or just wrote anew) `file` in the temporary
// folder, for removeMade(). Every file written into the shared folder is noted.
void noteMade(const QString &file);

// Removes each noted file that is still as this process left it (one that
// someone else wrote since is theirs), then each of their folders that is left
// empty. Run when the program quits.
void removeMade();

} // namespace PrivateFiles
