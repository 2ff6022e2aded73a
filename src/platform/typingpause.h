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
namespace TypingPause {

// How long the keys must have stopped before the program speaks up.
inline constexpr int pauseMs = 1000;
// How long a question's buttons take no press once it shows.
inline constexpr int holdMs = 1000;

// Starts noting the user's keys in every window of the program; later calls
// do nothing. Keys pressed before it are not known.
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

} // namespace TypingPause
