/*
 * Puts messages, file choices, menus and progress in front of the user, or hands them to the
 * installed responder where it has a function for that request. Messages raised unasked pass
 * through a queue: showUnasked appends, waitForUnaskedTurn waits on unaskedTurn, and
 * showFirstUnasked takes the oldest; the end of its box starts the wait for the next. makeBox
 * builds the box for this path and for the blocking showMessage, and Box::answer turns the click
 * back into a Button. The responder, the queue and the box showing are static and take no lock, so
 * calls belong on the interface thread.
 */
#include "platform/dialogs.h"

#include "platform/messagebar.h"
#include "platform/typingpause.h"
#include "platform/unhandledexceptions.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <limits>
#include <memory>

namespace Dialogs {
namespace {

Responder &responder()
{
    static Responder current;
    return current;
}

QString filterText(const QList<FileType> &filters)
{
    QStringList parts;
    for (const FileType &type : filters) {
        QStringList patterns;
        for (const QString &extension : type.extensions)
            patterns << QLatin1Char('*') + (extension.startsWith(QLatin1Char('.')) ? extension : QLatin1Char('.') + extension);
        parts << QStringLiteral("%1 (%2)").arg(type.name, patterns.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Caution: return QMessageBox::Warning;
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Note: break;
    }
    return QMessageBox::Information;
}

// The box of a message and its buttons.
struct Box
{
    // A plain pointer that copies of Box share: whoever calls makeBox sees to the deletion, unless
    // a parent goes first.
    QMessageBox *box = nullptr;
    QPushButton *action = nullptr;
    QPushButton *alternate = nullptr;
    QPushButton *cancel = nullptr;

    // The button it closed with.
    Button answer() const
    {
        // clickedButton() is null when no button closed the box, so a missing alternate must be
        // ruled out first or the two nulls would match.
        if (alternate && box->clickedButton() == alternate)
            return Button::Alternate;
        if (box->clickedButton() == action)
            return Button::Action;
        // Closed without a known button, the box counts as cancelled, or as accepted when it
        // offers no cancel.
        return cancel ? Button::Cancel : Button::Action;
    }
};

Box makeBox(const Message &message, QWidget *parent)
{
    Box made;
    made.box = new QMessageBox(parent);
    QMessageBox &box = *made.box;
    box.setIcon(boxIcon(message.icon));
    box.setWindowTitle(message.title);
    box.setText(message.message);
    box.setInformativeText(message.explanation);
    // File names, note texts and replies are shown as they are, never read as
    // markup (set last, so that it reaches the explanation too).
    box.setTextFormat(Qt::PlainText);
    made.action = box.addButton(message.actionCaption, QMessageBox::AcceptRole);
    if (message.alternateVisible)
        made.alternate = box.addButton(message.alternateCaption, QMessageBox::DestructiveRole);
    if (message.cancelVisible) {
        made.cancel = box.addButton(message.cancelCaption, QMessageBox::RejectRole);
        // Escape and closing the window then count as a click on cancel.
        box.setEscapeButton(made.cancel);
    }
    box.setDefaultButton(made.action);
    return made;
}

// The messages of showUnasked that wait for their turn, oldest first.
struct Unasked
{
    Message message;
    // Turns null when the window is destroyed; `bound` tells that from a message that never had
    // one.
    QPointer<QWidget> window;
    bool bound = false; // to a window, which may go
    std::function<void(Button)> answered;
};

QList<Unasked> &unasked()
{
    static QList<Unasked> waiting;
    return waiting;
}

// The one of them showing.
QPointer<QMessageBox> &unaskedShown()
{
    static QPointer<QMessageBox> shown;
    return shown;
}

// Tells whether the wait may end. An empty queue ends it too, and showFirstUnasked then finds
// nothing to show.
bool unaskedTurn()
{
    // Messages whose window has gone are dropped first, so a bound message that is left has a
    // window to ask below.
    unasked().removeIf([](const Unasked &message) { return message.bound && !message.window; });
    if (unasked().isEmpty())
        return true;
    if (unaskedShown() || QApplication::activeModalWidget())
        return false;
    const Unasked &first = unasked().first();
    return first.bound ? first.window->isActiveWindow() : QApplication::activeWindow() != nullptr;
}

void showFirstUnasked();

// Keeps a single wait going for the whole queue, however many messages ask for one; a second wait
// could show two boxes in a row.
void waitForUnaskedTurn()
{
    static bool waiting = false;
    if (waiting)
        return;
    waiting = true;
    TypingPause::whenPaused(qApp, &unaskedTurn, []() {
        // Cleared before the box shows, so that a message raised from then on can start the next
        // wait.
        waiting = false;
        showFirstUnasked();
    });
}

// Shows the first waiting message, modal but without a loop of its own, and
// the next one once it has gone (with its window, if that goes first).
void showFirstUnasked()
{
    if (unasked().isEmpty())
        return;
    // Out of the queue before it shows: a message raised while this box is open then finds the
    // queue empty and starts a wait, which unaskedTurn holds back until the box has gone.
    const Unasked first = unasked().takeFirst();
    const Box made = makeBox(first.message, first.window);
    made.box->setAttribute(Qt::WA_DeleteOnClose);
    // Over its own window only: the others stay free to type in.
    made.box->setWindowModality(first.window ? Qt::WindowModal : Qt::ApplicationModal);
    TypingPause::holdKeys(made.box);
    // The box is the context, so the pointers in `made` are still good when this runs; the guard
    // keeps an exception from escaping into the event loop.
    QObject::connect(made.box, &QDialog::finished, made.box, [made, answered = first.answered]() {
        if (answered)
            UnhandledExceptions::guard([&]() { answered(made.answer()); });
    });
    // The box's destruction, not its answer, starts the next wait, so the queue moves on also when
    // the box goes with its window. The context is qApp because the box is on its way out.
    QObject::connect(made.box, &QObject::destroyed, qApp, []() {
        if (!unasked().isEmpty())
            waitForUnaskedTurn();
    });
    unaskedShown() = made.box;
    made.box->show();
}

} // namespace

// An empty caption leaves its button hidden: with an action "Overwrite" and a cancel "Cancel"
// alone, alternateVisible stays false and the box has two buttons.
Message message(Icon icon, const QString &title, const QString &text, const QString &explanation, const Buttons &buttons)
{
    Message made;
    made.icon = icon;
    made.title = title;
    made.message = text;
    made.explanation = explanation;
    made.actionCaption = buttons.action;
    if (!buttons.alternate.isEmpty()) {
        made.alternateCaption = buttons.alternate;
        made.alternateVisible = true;
    }
    if (!buttons.cancel.isEmpty()) {
        made.cancelCaption = buttons.cancel;
        made.cancelVisible = true;
    }
    return made;
}

Button showMessage(const Message &message, QWidget *parent)
{
    if (responder().message)
        return responder().message(message);
    const Box made = makeBox(message, parent);
    // Asked in the middle of the user's typing (a save with Ctrl+S), the
    // keys typed on take no button.
    TypingPause::holdKeys(made.box);
    // Gone with its parent while it was open, it was answered by nobody.
    const QPointer<QMessageBox> box = made.box;
    // Runs a nested event loop, in which the parent, and the box with it, may be deleted.
    box->exec();
    if (!box)
        return made.cancel ? Button::Cancel : Button::Action;
    const Button answer = made.answer();
    // This box does not delete itself on closing, since its clicked button is read after exec()
    // returns.
    delete box;
    return answer;
}

void showUnasked(const Message &message, QWidget *window, std::function<void(Button)> answered)
{
    // With a responder nothing is queued: `answered` has run by the time this returns.
    if (responder().message) {
        const Button button = responder().message(message);
        if (answered)
            answered(button);
        return;
    }
    unasked().append({message, window, window != nullptr, std::move(answered)});
    // Only the first message to wait starts the wait. Behind others, its turn comes when the box
    // before it is destroyed.
    if (unasked().size() == 1)
        waitForUnaskedTurn();
}

MessageBar *askInView(const Message &message, std::function<void(Button)> answered)
{
    // The responder's inView goes first, and when it answers with nothing the bar is shown, even
    // if `message` is set too.
    std::optional<Button> now;
    if (responder().inView)
        now = responder().inView(message);
    else if (responder().message)
        now = responder().message(message);
    if (now) {
        answered(*now);
        return nullptr;
    }
    // Made without a parent: the view that places the bar takes it over.
    auto *bar = new MessageBar(message);
    QObject::connect(bar, &MessageBar::answered, bar, [answered = std::move(answered)](Button button) {
        UnhandledExceptions::guard([&]() { answered(button); });
    });
    return bar;
}

bool runWithProgress(const Wait &wait, const Work &work, QWidget *parent)
{
    std::atomic<bool> stopped{false};
    // The worker uses `work` and `stopped` by reference, so this function must not return before
    // the thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&work, &stopped]() { work(stopped); }));
    QEventLoop loop;
    // Queued to this thread: an end before the loop runs still ends it.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();

    bool cancelled = false;
    // Only raises the flags; the work has to notice `stopped` and end by itself, and the wait goes
    // on until then.
    const auto cancel = [&]() {
        cancelled = true;
        stopped = true;
    };
    // A nested loop (a dialog, a responder's) may have taken the quit: the
    // thread's state decides.
    const auto waitForTheEnd = [&]() {
        while (!thread->isFinished())
            loop.exec();
    };
    if (responder().progress) {
        if (!responder().progress(wait))
            cancel();
        waitForTheEnd();
    } else {
        QProgressDialog dialog(wait.message, QStringLiteral("Cancel"), 0, 0, parent);
        dialog.setWindowTitle(wait.title);
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(std::numeric_limits<int>::max()); // shown by the timer below, not by itself
        // Stops the timer a new QProgressDialog starts on its own, which would show it even for
        // short work.
        dialog.reset();
        QObject::connect(&dialog, &QProgressDialog::canceled, &loop, cancel);
        QTimer ticker;
        int ticks = 0;
        QObject::connect(&ticker, &QTimer::timeout, &dialog, [&]() {
            if (wait.progress)
                dialog.setLabelText(wait.message + QLatin1Char('\n') + wait.progress());
            // Work that ends within a moment shows no window at all.
            if (++ticks == 2 && !cancelled)
                dialog.show();
        });
        // The window shows at the second tick, about 500 ms after the start: work of 400 ms shows
        // none, work of 600 ms does.
        ticker.start(250);
        waitForTheEnd();
        dialog.hide();
    }
    // Joins the thread before it and the locals it refers to are destroyed.
    thread->wait();
    // False after any cancel, even if the work reached its end before it saw the flag.
    return !cancelled;
}

QString chooseFileToOpen(const FileRequest &request, QWidget *parent)
{
    if (responder().openFile)
        return responder().openFile(request);
    return QFileDialog::getOpenFileName(parent, request.title, request.initialFolder, filterText(request.filters));
}

QStringList chooseFilesToOpen(const FileRequest &request, QWidget *parent)
{
    if (responder().openFiles)
        return responder().openFiles(request);
    if (responder().openFile) {
        const QString file = responder().openFile(request);
        // An empty path means cancelled and must give an empty list, not a list holding an empty
        // name.
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    return QFileDialog::getOpenFileNames(parent, request.title, request.initialFolder, filterText(request.filters));
}

QString chooseFileToSave(const FileRequest &request, QWidget *parent)
{
    QString chosen;
    if (responder().saveFile) {
        chosen = responder().saveFile(request);
    } else {
        // The folder "notes" and the name "a.md" start the dialog at "notes/a.md"; with one of
        // them empty, the other stands alone.
        QString start = request.initialFolder;
        if (!request.suggestedName.isEmpty())
            start = start.isEmpty() ? request.suggestedName : start + QLatin1Char('/') + request.suggestedName;
        QFileDialog dialog(parent, request.title, start, filterText(request.filters));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog adds the extension itself, so that its question about
        // replacing a file is asked of the name that will be written.
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0);
    }
    // Covers a responder's answer as well: with the suffix "md", "draft" becomes "draft.md", while
    // "draft.v2" already has a suffix and stays.
    if (!chosen.isEmpty() && !request.defaultSuffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + request.defaultSuffix;
    return chosen;
}

QString chooseFolder(const FileRequest &request, QWidget *parent)
{
    if (responder().folder)
        return responder().folder(request);
    return QFileDialog::getExistingDirectory(parent, request.title, request.initialFolder);
}

std::optional<MenuItem> popUpMenu(const QList<MenuItem> &items, QWidget *parent)
{
    const auto isSeparator = [](const MenuItem &item) { return item.text == QLatin1String("-"); };
    if (responder().menu) {
        const int chosen = responder().menu(items);
        // An index out of range counts as dismissing the menu, so items.at() below is only reached
        // with a valid one.
        if (chosen < 0 || chosen >= items.size() || isSeparator(items.at(chosen)) || !items.at(chosen).enabled)
            return std::nullopt;
        return items.at(chosen);
    }

    QMenu menu(parent);
    // Holds one entry per item, separators included, so that an action's index is also its item's.
    QList<QAction *> actions;
    for (const MenuItem &item : items) {
        if (isSeparator(item)) {
            actions << menu.addSeparator();
            continue;
        }
        // A single "&" would mark a mnemonic and vanish from the text; "Cut & paste" is passed as
        // "Cut && paste" to show as written.
        QAction *action = menu.addAction(QString(item.text).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setEnabled(item.enabled);
        actions << action;
    }
    QAction *chosen = menu.exec(QCursor::pos());
    const int index = chosen ? int(actions.indexOf(chosen)) : -1;
    if (index < 0)
        return std::nullopt;
    return items.at(index);
}

// Replaces the whole responder: a function left unset here brings back its real dialog, whatever
// was installed before.
void setResponder(const Responder &replacement)
{
    responder() = replacement;
}

void clearResponder()
{
    responder() = Responder{};
}

} // namespace Dialogs
