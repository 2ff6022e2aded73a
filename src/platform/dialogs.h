#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <optional>

class MessageBar;
class QWidget;

// Modal message boxes and open/save dialogs go through here, so that tests can
// answer them without a person at the screen; so do the questions the program
// raises by itself, which keep out of the way of the user's typing.
namespace Dialogs {

enum class Icon { Note, Caution, Stop, Question };

// The button a message dialog closed with.
enum class Button { Action, Cancel, Alternate };

struct Message
{
    Icon icon = Icon::Note;
    QString title;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK");
    QString cancelCaption = QStringLiteral("Cancel");
    QString alternateCaption;
    bool cancelVisible = false;
    bool alternateVisible = false;
};

// The buttons of a message dialog, in the order it shows them: the action
// (the default, Return's), an alternate and a cancel (Escape's). The action
// always shows; the others show when they have a caption.
struct Buttons
{
    QString action = QStringLiteral("OK");
    QString alternate;
    QString cancel;
};

// The message dialog of these texts and buttons: a note with OK alone unless
// told otherwise, e.g.
//   Dialogs::message(Icon::Caution, title, text, explanation,
//                    {.action = "Overwrite", .alternate = "Reload", .cancel = "Cancel"})
Message message(Icon icon, const QString &title, const QString &text, const QString &explanation = QString(),
                const Buttons &buttons = {});

// A file dialog's filter: a name and the extensions it accepts (".md").
struct FileType
{
    QString name;
    QStringList extensions;
};

struct FileRequest
{
    QString title;
    QList<FileType> filters;
    QString suggestedName; // save dialogs only
    QString initialFolder;
    // Save dialogs only: the extension ("md") given to a name typed without
    // one, before the dialog asks whether to replace an existing file.
    QString defaultSuffix;
};

// One item of a pop-up menu: its text and, where the caller needs one, a tag
// by which it knows the item. An item whose text is "-" is a separator.
struct MenuItem
{
    QString text;
    QVariant tag;
    // A disabled item shows greyed and cannot be chosen.
    bool enabled = true;
};

// Shows a modal message dialog and returns the button that closed it. The
// keys typed on in its first moment (it may come up while the user types)
// go to what had the keyboard before it, and answer nothing
// (TypingPause::holdKeys).
Button showMessage(const Message &message, QWidget *parent = nullptr);

// A message the program raises by itself, not in answer to what the user
// just did (a pinned or recent file gone, damaged settings): the dialog of
// showMessage, but it waits, behind the ones raised before it, until the
// user's typing has paused, no other dialog is open and `window` is the
// active window (with no window, any window of the program), and the keys
// typed on in its first moment are not its own (TypingPause::holdKeys).
// Returns at once;
// `answered`, when given, gets the button it closed with, and is never called
// when `window` goes first.
void showUnasked(const Message &message, QWidget *window, std::function<void(Button)> answered = {});

// A question put inside a view instead of a dialog: the bar (MessageBar) the
// view places, whose press `answered` gets. It takes no key typed for the
// view; the user reaches it from the keyboard on purpose (F6, mnemonics).
// Returns null when a responder answered at once instead.
MessageBar *askInView(const Message &message, std::function<void(Button)> answered);

// Returns the chosen file's native path, or an empty string when cancelled.
QString chooseFileToOpen(const FileRequest &request, QWidget *parent = nullptr);
// Lets the user choose several files; returns their native paths in the
// order the dialog gives them, none when cancelled.
QStringList chooseFilesToOpen(const FileRequest &request, QWidget *parent = nullptr);
QString chooseFileToSave(const FileRequest &request, QWidget *parent = nullptr);
QString chooseFolder(const FileRequest &request, QWidget *parent = nullptr);

// Work that runs on a worker thread while the interface stays live.
struct Wait
{
    QString title;
    QString message;
    // Asked a few times a second while the work runs, on the interface
    // thread: what it has done so far (it must be safe to call meanwhile).
    std::function<QString()> progress;
};
// The work: it watches `stopped` and ends soon once it is set.
using Work = std::function<void(const std::atomic<bool> &stopped)>;

// Runs `work` on a worker thread. When it takes longer than a moment, a
// window-modal progress window shows the message, the progress and a Cancel
// button. Returns true when the work ran to its end, false when the user
// cancelled it: the work is then told to stop, and the call returns once it
// has.
bool runWithProgress(const Wait &wait, const Work &work, QWidget *parent = nullptr);

// Pops up a menu of `items` at the pointer and returns the item chosen, or
// nothing when the menu was dismissed. Separators cannot be chosen.
std::optional<MenuItem> popUpMenu(const QList<MenuItem> &items, QWidget *parent = nullptr);

// The seam: a responder answers in place of the real dialogs. Tests install one
// and see every request; an empty responder restores the real dialogs.
struct Responder
{
    // Answers showMessage and showUnasked at once.
    std::function<Button(const Message &)> message;
    std::function<QString(const FileRequest &)> openFile;
    std::function<QString(const FileRequest &)> saveFile;
    std::function<QString(const FileRequest &)> folder;
    // Answers chooseFilesToOpen; when unset, openFile's answer (if any) is
    // the one file chosen.
    std::function<QStringList(const FileRequest &)> openFiles;
    // Answers popUpMenu with the index of the chosen item, or -1 to dismiss
    // the menu; a separator's or a disabled item's index counts as dismissing
    // it.
    std::function<int(const QList<MenuItem> &)> menu;
    // Asked on the interface thread while the work of runWithProgress runs:
    // true lets it run to its end, false cancels it.
    std::function<bool(const Wait &)> progress;
    // Answers askInView at once, or with nothing lets the view's bar show
    // the question. When unset, `message` answers it.
    std::function<std::optional<Button>(const Message &)> inView;
};
void setResponder(const Responder &responder);
void clearResponder();

} // namespace Dialogs
