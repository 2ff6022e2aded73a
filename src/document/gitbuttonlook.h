#pragma once

#include "git/filegit.h"

#include <QColor>
#include <QString>
#include <QStringList>

// What the document's git button shows and offers for the git driver's
// state: its colour and tooltip, and the items of its menu.
namespace GitButtonLook {

// The button's colour for a status: green when unmodified, orange for edits
// and whenever commits wait to be pushed (`commitDelta` above 0), pink for a
// deleted file, purple for a renamed one, dark grey when git does not know
// the file, red for a failure.
QColor colour(FileGit::Statuses status, qint64 commitDelta);

// The status text, followed by " (" + the code + ")" unless the code is 0.
QString toolTip(const QString &statusText, qint64 statusCode);

// The menu's items for a status, in order; "-" is a separator. "Add" for
// files that can be staged, "Commit" and "Fetch" for changed files, "Push
// <n> commits" while commits wait (and always for staged files), then
// "Refresh".
QStringList menuItems(FileGit::Statuses status, qint64 commitDelta);

// The message for an operation of the menu that failed: the step's name as
// its title and a sentence naming the file; git's reason goes below it.
struct FailureMessage
{
    QString title;
    QString message;
};
FailureMessage failureMessage(FileGit::Operations operation, const QString &fileName);

// What a chosen menu item asks for, by its first word (ignoring letter case).
enum class Choice { None, Add, Commit, Fetch, Push, Refresh };
Choice choice(const QString &itemText);

} // namespace GitButtonLook
