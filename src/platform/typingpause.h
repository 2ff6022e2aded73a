#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;

// The user's typing, as the moments the program speaks up by itself see it.
// A question the user did not ask for (a file changed on disk, a pinned or
// recent file gone, an update found) waits for a pause in the typing before
// it shows, and its buttons take no press for its first moment: a key or a
// click meant for a document never goes to, or answers, such a question.
// Browsers hold a dialog's buttons for about a second for the same reason.
// A window of the program that comes to the front counts as a key: the user
// may start typing into it at once, so a start with no key pressed yet is
// not a pause.
namespace TypingPause {

// How long the keys must have stopped before the program speaks up.
inline constexpr int pauseMs = 1000;
// How long a question's buttons take no press once it shows.
inline constexpr int holdMs = 1000;

// Starts noting the user's keys in every window of the program; later calls
// do nothing. Keys pressed before it are not known: it counts as one.
void watch();

// Whether no key was pressed for pauseMs.
bool paused();

// Calls `then` once, at the first moment the typing has paused and `ready`
// (when given) holds, looked at a few times a second; never once `context`
// is gone. Starts watch().
void whenPaused(QObject *context, std::function<bool()> ready, std::function<void()> then);

// Keeps the enabled ones of `buttons` from taking presses (Return, Escape,
// clicks and shortcuts included) for holdMs from now; they show so, and are
// enabled again after it.
void hold(const QList<QAbstractButton *> &buttons);

// Keeps a question in a window of its own (a message box, shown right after
// this call) from taking the keys typed for what was in front of it: its
// buttons take no press until it has shown for holdMs and no key was
// pressed for as long, and a key that reaches it meanwhile goes on to the
// widget that had the keyboard when it was made (the document being typed
// in). Then the keys are its own. Starts watch().
void holdKeys(QWidget *dialog);

} // namespace TypingPause
