/*
 * Asks the user what saving, closing, reloading, exporting and the notes need to know, and carries
 * out the answers on the MarkdownDocument. save() settles typed edits, picks the target, clears
 * obstacles and then writes; mayClose() reaches it through askToSave(). A question about
 * overwriting can wait in a message bar: the running save() then returns false, and the answer
 * starts a new one. An HTML export has two halves, exportToHTML() queueing the file and
 * htmlReady() writing it, matched by order alone. Notes go to a side file found from the
 * document's path, without passing through save().
 */
#include "document/documentquestions.h"

#include "document/markdowndocument.h"
#include "platform/dialogs.h"
#include "platform/extensions.h"
#include "platform/filereading.h"
#include "platform/filetypegroup1.h"
#include "platform/filewriting.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QScopedValueRollback>

#include <memory>

namespace {

// Shared by every export, so it tells export answers from other HTML answers but not one export
// from another; the order of m_exports does that.
const QString exportRequest = QStringLiteral("export");
const QString saveTitle = QStringLiteral("Save Markdown File");

// Names the file without its folder; used for the Markdown file and for exported HTML alike.
QString notSaved(const QString &file)
{
    return QStringLiteral("The file \"%1\" could not be saved.").arg(QFileInfo(file).fileName());
}

} // namespace

DocumentQuestions::DocumentQuestions(MarkdownDocument *document, const Context &context, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_context(context)
{
}

QString DocumentQuestions::path() const
{
    return m_document->path();
}

// Asked for anew at each use. Without the callback the result is null, and the dialogs get no
// parent window.
QWidget *DocumentQuestions::window() const
{
    return m_context.window ? m_context.window() : nullptr;
}

void DocumentQuestions::showFailure(const QString &title, const QString &message, const QString &reason)
{
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Stop, title, message, reason), window());
}

// ---- Git -----------------------------------------------------------------------------

bool DocumentQuestions::askToReplaceWithUpstream(const QString &fileName, const QString &upstream)
{
    const QString explanation = QStringLiteral("After fetching, the file is restored from its upstream branch %1. "
                                               "Its uncommitted changes will be lost.")
                                    .arg(upstream);
    // Only Yes counts as consent; any other way out of the dialog returns false and keeps the
    // changes.
    return Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, QStringLiteral("Fetch"),
                                                 QStringLiteral("Replace your changes to \"%1\"?").arg(fileName),
                                                 explanation, {.action = QStringLiteral("Yes"), .cancel = QStringLiteral("No")}),
                                window())
           == Dialogs::Button::Action;
}

// ---- Saving ------------------------------------------------------------------------

bool DocumentQuestions::save(bool saveAs)
{
    // A document that is not editable is turned away before its edits are settled or a dialog
    // opens.
    if (!m_context.editable)
        return false;
    // What was typed a moment before the save is saved too.
    settleEdits();
    // True until the save ends, whichever way it ends.
    const QScopedValueRollback<bool> writing(m_writing, true);
    // The document's own path needs no choice and no mayTakeFile(); those are for an untitled
    // document and for Save As. An empty choice means that the user named no file, which ends the
    // save without a message.
    QString target = path();
    if (target.isEmpty() || saveAs) {
        target = chooseFileToSave();
        if (target.isEmpty() || !mayTakeFile(target))
            return false;
    }

    // Nothing to write: a document nobody changed keeps its file untouched.
    bool wroteOwnFile = false;
    // When the target already holds the text, the write is skipped, yet the save still counts as
    // done: saved(false) goes out and the result is true.
    if (!m_document->isSavedAs(target)) {
        // Worked out before m_document->save(), while path() still names the file the document had
        // until now. What happened to that file on disk matters only when it is the one to be
        // written.
        const bool ownFile = target == path();
        if (ownFile && !mayWriteOwnFile())
            return false;
        // An empty string means success; otherwise it is the reason shown to the user, and saved()
        // is not emitted.
        const QString failure = m_document->save(target);
        if (!failure.isEmpty()) {
            showFailure(saveTitle, notSaved(target), failure);
            return false;
        }
        wroteOwnFile = ownFile;
    }
    // The argument is true only when the document's own file was really written; it is false for a
    // save under another path and for one with nothing to write. m_writing is still true while the
    // slots run, since its guard ends with the function.
    Q_EMIT saved(wroteOwnFile);
    return true;
}

QString DocumentQuestions::chooseFileToSave()
{
    Dialogs::FileRequest request;
    request.title = saveTitle;
    request.filters = {FileTypeGroup1::MarkdownDocument()};
    request.defaultSuffix = QStringLiteral("md");
    // Where the file is, under its name; a new document starts at home.
    if (path().isEmpty()) {
        request.initialFolder = QDir::homePath();
    } else {
        request.initialFolder = QFileInfo(path()).absolutePath();
        request.suggestedName = QFileInfo(path()).fileName();
    }
    return Dialogs::chooseFileToSave(request, window());
}

// Returns whether the chosen file is free for this document. It refuses only when another document
// holds the file, and it has told the user why by then.
bool DocumentQuestions::mayTakeFile(const QString &target)
{
    // Its own file, under any of its names, is the document's to write.
    if (!m_context.documentHolding || Paths::leadToSameFile(target, path()))
        return true;
    const std::optional<Holder> holder = m_context.documentHolding(target);
    if (!holder)
        return true;
    // Two documents for one file would each write over the other, and the
    // watch of the one left behind would offer to reload over its edits.
    const QString name = QFileInfo(holder->path).fileName();
    const QString where = holder->sameWindow ? QStringLiteral("this window") : QStringLiteral("another window");
    // The condition picks the first sentence, and arg() fills in only that one. For "a.md" with
    // unsaved edits in the same window it reads: The document "a.md" in this window holds it, with
    // unsaved edits. The advice follows in both cases.
    const QString explanation = (holder->changed ? QStringLiteral("The document \"%1\" in %2 holds it, with unsaved edits. ")
                                                 : QStringLiteral("The document \"%1\" in %2 holds it. "))
                                    .arg(name, where)
                                + QStringLiteral("Save this document under another name, or close that one first.");
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, saveTitle,
                                          QStringLiteral("The file \"%1\" is open in another document.").arg(QFileInfo(target).fileName()),
                                          explanation),
                         window());
    return false;
}

// True lets save() go on to write. False stops it, either for good or until the question in the
// bar is answered.
bool DocumentQuestions::mayWriteOwnFile()
{
    using Obstacle = MarkdownDocument::SaveObstacle;
    switch (m_document->saveObstacle()) {
    case Obstacle::None:
        return true;
    // The permission covers one version of the file only. If the file changed again after the
    // question was put, the fresh look differs from m_mayOverwrite and the user is asked once
    // more.
    case Obstacle::ChangedOnDisk:
        // Said to overwrite this very version: the bar's Overwrite.
        if (m_mayOverwrite && *m_mayOverwrite == FileReading::look(path()))
            return true;
        return askBeforeOverwriting();
    case Obstacle::BecameLink:
        return askBeforeWritingThroughLink(false);
    case Obstacle::LinkMoved:
        return askBeforeWritingThroughLink(true);
    // There is no question to ask here, as no answer would let the text be written to this path;
    // the user only learns what stands there now.
    case Obstacle::NotAFile: {
        const FileReading::Look now = FileReading::look(path());
        showFailure(saveTitle, notSaved(path()),
                    QStringLiteral("It is %1 now, not a file. Use Save As to keep the text elsewhere.")
                        .arg(FileReading::kindText(now.kind)));
        return false;
    }
    }
    return false;
}

// Has three outcomes: an answer from a modal dialog, an answer given while askInView() is still
// running, or a bar that stays open. In the last case it returns false, so the present save()
// fails and the bar's callback starts another.
bool DocumentQuestions::askBeforeOverwriting()
{
    const Dialogs::Message question = Dialogs::message(
        Dialogs::Icon::Caution, saveTitle,
        QStringLiteral("The file \"%1\" was changed by another program since it was opened or saved here.").arg(QFileInfo(path()).fileName()),
        QStringLiteral("Overwrite it with the text shown here, or reload the version on disk (the edits made here are then lost)?"),
        {.action = QStringLiteral("Overwrite"), .alternate = QStringLiteral("Reload"), .cancel = QStringLiteral("Cancel")});
    // m_answerNow is set while a closing document saves. The caller then needs a final result,
    // which a waiting bar cannot give, so the question is modal.
    if (m_answerNow || !m_context.showBar)
        return overwriteAnswered(Dialogs::showMessage(question, window()));

    // The user may type on after Ctrl+S: the question waits in the bar,
    // where no key typed for the document answers it, and the save goes on
    // once it is answered, over the version of the file it was about.
    const FileReading::Look about = FileReading::look(path());
    // Both flags are shared with the callback because it can run after this function has returned.
    // While `asking` is true, an answer is only stored in `atOnce`, and this function deals with
    // it itself, so that no second save() starts inside the first.
    auto asking = std::make_shared<bool>(true);
    auto atOnce = std::make_shared<std::optional<Dialogs::Button>>();
    MessageBar *bar = Dialogs::askInView(question, [self = QPointer<DocumentQuestions>(this), about, asking, atOnce](Dialogs::Button answer) {
        if (*asking) {
            *atOnce = answer;
            return;
        }
        // The bar can outlast this object, so nothing of it is touched before this check.
        if (!self)
            return;
        self->m_overwriteQuestion = nullptr;
        if (!self->overwriteAnswered(answer))
            return;
        // Holds for this one save() and is then put back, so a later save asks again. The new
        // save() starts from the top: it settles what was typed while the bar stood open and
        // writes that too.
        const QScopedValueRollback<std::optional<FileReading::Look>> allowed(self->m_mayOverwrite, about);
        self->save(false);
    });
    *asking = false;
    // Without a bar there will be no later answer, so the stored one counts, and none at all is
    // taken as Cancel.
    if (!bar)
        return overwriteAnswered(atOnce->value_or(Dialogs::Button::Cancel));
    m_overwriteQuestion = bar;
    m_context.showBar(bar);
    return false;
}

// Turns the answer into whether to write. Reload and Cancel both return false, but each acts
// first: one replaces the text with the version on disk, the other records that this version was
// declined.
bool DocumentQuestions::overwriteAnswered(Dialogs::Button answer)
{
    switch (answer) {
    case Dialogs::Button::Action:
        return true;
    case Dialogs::Button::Alternate:
        reload();
        return false;
    case Dialogs::Button::Cancel:
        // The user has answered about this change: the file-change watch
        // does not ask about it again.
        m_document->declineDiskVersion();
        break;
    }
    return false;
}

// `moved` changes only the wording: true for a link that now leads elsewhere, false for a plain
// file that became a link. Both name the target found by a fresh look.
bool DocumentQuestions::askBeforeWritingThroughLink(bool moved)
{
    const FileReading::Look now = FileReading::look(path());
    const QString name = QFileInfo(path()).fileName();
    const QString text = moved ? QStringLiteral("The link \"%1\" leads to \"%2\" now, not to the file it was opened from.")
                                     .arg(name, now.linkTarget)
                               : QStringLiteral("The file \"%1\" has been replaced by a link to \"%2\".").arg(name, now.linkTarget);
    const Dialogs::Message question = Dialogs::message(
        Dialogs::Icon::Caution, saveTitle, text,
        QStringLiteral("Saving writes the text into the file the link leads to. Do you wish to save there?"),
        {.action = QStringLiteral("Save"), .cancel = QStringLiteral("Cancel")});
    return Dialogs::showMessage(question, window()) == Dialogs::Button::Action;
}

void DocumentQuestions::settleEdits()
{
    if (m_context.settleEdits)
        m_context.settleEdits();
}

bool DocumentQuestions::mayClose()
{
    // Settling waits for the editor's page, and this object may be destroyed before the wait ends.
    // Its members must not be read after that, so the answer is then simply no.
    const QPointer<DocumentQuestions> alive = this;
    settleEdits();
    if (!alive)
        return false;
    // Tested from left to right, so the user is asked only about an editable document with
    // changes. Because the edits were settled first, isModified() counts the last keys typed.
    return !m_context.editable || !m_document->isModified() || askToSave();
}

// Returns whether the document may close, which is true after No as well as after a save that
// succeeded.
bool DocumentQuestions::askToSave()
{
    const QString name = QFileInfo(path()).fileName();
    QString text;
    if (path().isEmpty()) {
        text = QStringLiteral("You have unsaved changes.");
    } else if (m_document->isGone() && !m_document->hasEdits()) {
        // The document counts its file as gone in both cases; the look tells whether something
        // else now stands at the path. When there are edits too, the text speaks of the edits, and
        // only the question below mentions saving again.
        text = FileReading::look(path()).exists() ? QStringLiteral("The file %1 was replaced by something that is not a file.").arg(name)
                                                  : QStringLiteral("The file %1 is gone from its folder.").arg(name);
    } else {
        text = QStringLiteral("You have made changes to the file %1.").arg(name);
    }
    const QString explanation = m_document->isGone() ? QStringLiteral("Do you wish to save it again?")
                                                     : QStringLiteral("Do you wish to save?");
    const Dialogs::Message question = Dialogs::message(
        Dialogs::Icon::Caution, QStringLiteral("Save Changes"), text, explanation,
        {.action = QStringLiteral("Yes"), .alternate = QStringLiteral("No"), .cancel = QStringLiteral("Cancel")});
    switch (Dialogs::showMessage(question, window())) {
    case Dialogs::Button::Action: {
        // The document may close only once it is saved: its questions want
        // their answers now.
        const QScopedValueRollback<bool> now(m_answerNow, true);
        // A save that fails or is cancelled returns false and keeps the document open, so the
        // edits are not lost with it.
        return save(false);
    }
    case Dialogs::Button::Alternate:
        return true;
    case Dialogs::Button::Cancel:
        break;
    }
    return false;
}

// ---- Reading ------------------------------------------------------------------------

void DocumentQuestions::reload(const std::function<void(const Dialogs::Message &)> &tell)
{
    if (path().isEmpty())
        return;
    const MarkdownDocument::Reading reading = m_document->reload();
    // A file that is gone is the watch's to tell; what stands in its place
    // instead, or a text that is not UTF-8, is told here.
    const OpenableFile::Verdict verdict = reading.result.verdict;
    if (verdict == OpenableFile::Verdict::Open || verdict == OpenableFile::Verdict::Missing)
        return;
    const Dialogs::Message message = OpenableFile::message(reading.result, path(), OpenableFile::Purpose::Reload);
    // The caller may show the message in its own way through `tell`; the Reload answer in
    // overwriteAnswered() passes none and gets a dialog.
    if (tell)
        tell(message);
    else
        Dialogs::showMessage(message, window());
}

// ---- Exporting ----------------------------------------------------------------------

void DocumentQuestions::exportToHTML()
{
    if (path().isEmpty()) {
        // The preview renders links against the document's folder, so an
        // untitled document has no HTML of its own yet.
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Note, QStringLiteral("Save HTML"),
                                              QStringLiteral("This document has not been saved yet."),
                                              QStringLiteral("Save it first; then its rendered HTML can be exported.")),
                             window());
        return;
    }
    // The file first: the HTML of a long document full of code takes a
    // while to make (its code highlighted), and the reader asked for the
    // dialog now.
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Save HTML");
    request.filters = {FileTypeGroup1::HTMLdocument()};
    // Only the last suffix is replaced: "notes.v2.md" suggests "notes.v2.html".
    request.suggestedName = QFileInfo(path()).completeBaseName() + QStringLiteral(".html");
    const QString file = Dialogs::chooseFileToSave(request, window());
    if (file.isEmpty())
        return;
    // Queued before the signal, so that htmlReady() finds the file even if the answer comes while
    // the signal is being handled.
    m_exports.append(file);
    showExportProgress();
    Q_EMIT htmlWanted(exportRequest);
}

void DocumentQuestions::showExportProgress()
{
    // Past half a second, a note says that the export is under way, without
    // holding the window; Cancel (or Escape) drops it.
    if (!m_exportProgress) {
        // A range from 0 to 0 makes Qt show a busy bar, as there is no progress to count. Exports
        // that overlap share this one dialog.
        m_exportProgress = new QProgressDialog(QStringLiteral("Making the HTML of the document…"), QStringLiteral("Cancel"),
                                               0, 0, window());
        m_exportProgress->setWindowTitle(QStringLiteral("Save HTML"));
        m_exportProgress->setWindowModality(Qt::NonModal);
        m_exportProgress->setMinimumDuration(500);
        // (Escape rejects the dialog without pressing its Cancel.)
        connect(m_exportProgress, &QProgressDialog::canceled, this, &DocumentQuestions::cancelExports);
        connect(m_exportProgress, &QProgressDialog::rejected, this, &DocumentQuestions::cancelExports);
    }
}

// Drops all waiting exports and remembers how many answers to ignore. Cancelling two and then
// starting a third sets the count to 2: the first two answers bring it back to 0, and the third
// one is written. Should both dialog signals arrive for one cancel, the second call adds 0, as the
// list is empty by then.
void DocumentQuestions::cancelExports()
{
    // The page answers the requests already made, in order: those answers
    // go nowhere.
    m_cancelledExports += int(m_exports.size());
    m_exports.clear();
    if (m_exportProgress)
        m_exportProgress->deleteLater();
}

void DocumentQuestions::htmlReady(const QString &id, const QString &html)
{
    // Only the export's own requests end in a file.
    if (id != exportRequest)
        return;
    // Checked before the queue, because the answers to cancelled requests arrive ahead of those to
    // newer ones. Taking a file first would put old HTML into a newer export's file.
    if (m_cancelledExports > 0) {
        --m_cancelledExports;
        return;
    }
    if (m_exports.isEmpty())
        return;
    // Answers come in the order of the requests, so the oldest file belongs to this one. The
    // progress dialog goes away with the last waiting export, before the write, so that it does
    // not stand beside a failure message.
    const QString file = m_exports.takeFirst();
    if (m_exports.isEmpty() && m_exportProgress)
        m_exportProgress->deleteLater();
    const QString failure = FileWriting::replaceWhole(file, html.toUtf8());
    if (!failure.isEmpty()) {
        showFailure(QStringLiteral("Save HTML"), notSaved(file), failure);
        return;
    }
    Extensions::ShowOnDisk(file);
}

// ---- Notes -----------------------------------------------------------------------------

QList<MarkdownNote> DocumentQuestions::notes() const
{
    // Read from the side file at each call; no copy is kept here that could fall behind the file.
    return NotesFile::read(NotesFile::path(path()));
}

void DocumentQuestions::addNote(const MarkdownNote &note)
{
    // `note` can be captured by reference because changeNotes() runs the function before it
    // returns; updateNote() and removeNote() rely on the same.
    changeNotes([&note](const QString &sideFile) { return NotesFile::add(sideFile, note); });
}

void DocumentQuestions::updateNote(const MarkdownNote &note)
{
    changeNotes([&note](const QString &sideFile) { return NotesFile::update(sideFile, note); });
}

void DocumentQuestions::removeNote(const MarkdownNote &note)
{
    changeNotes([&note](const QString &sideFile) { return NotesFile::remove(sideFile, note); });
}

// Runs one change on the side file and reports what the user must know. An error is told first and
// alone; `keptAs` matters only when the change succeeded, and with neither set nothing is shown.
void DocumentQuestions::changeNotes(const std::function<NotesFile::Outcome(const QString &sideFile)> &change)
{
    const QString sideFile = NotesFile::path(path());
    const NotesFile::Outcome outcome = change(sideFile);
    const QString name = QFileInfo(sideFile).fileName();
    const QString title = QStringLiteral("Notes");
    if (!outcome.error.isEmpty()) {
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Stop, title,
                                              QStringLiteral("The notes file \"%1\" could not be changed.").arg(name), outcome.error),
                             window());
    } else if (!outcome.keptAs.isEmpty()) {
        Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Caution, title,
                                              QStringLiteral("The notes file \"%1\" held no list of notes.").arg(name),
                                              QStringLiteral("It was kept as \"%1\", and a new notes file was started.")
                                                  .arg(QFileInfo(outcome.keptAs).fileName())),
                             window());
    }
}

void DocumentQuestions::showNote(const MarkdownNote &note)
{
    Dialogs::showMessage(Dialogs::message(Dialogs::Icon::Note, QStringLiteral("Notes"), note.Content), window());
}
