#pragma once

#include "document/markdownnote.h"
#include "document/notesfile.h"
#include "platform/dialogs.h"
#include "platform/filereading.h"
#include "platform/messagebar.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MarkdownDocument;
class QProgressDialog;
class QWidget;

// Every question a document puts to the user about its file, and the work
// the answer starts: a save (choosing the file, refusing one that another
// open document holds, asking before writing over a file another program
// changed or through a link that replaced it), the save question before the
// document closes, a reload that cannot read the file, the HTML export's
// file, the question before a git fetch replaces the file's changes, and the
// notes side file's failures. It has no widget and no page: it
// works on the document's model and asks through Dialogs, so that each flow
// runs on real files with the Dialogs responder answering.
//
// What it needs of the document's view comes with its constructor; what it
// asks of the view goes out as signals.
class DocumentQuestions : public QObject
{
    Q_OBJECT

public:
    // Another open document that holds a file, as a refusal names it.
    struct Holder
    {
        QString path;
        bool changed = false;    // it holds edits that are not saved
        bool sameWindow = false; // it is in the window of the document that asks
    };

    // What the questions take from the document around them.
    struct Context
    {
        // A document that is not editable (the Home document) is never saved.
        bool editable = true;
        // The window the dialogs show over; none when unset.
        std::function<QWidget *()> window;
        // The open document, other than this one, that holds the file a path
        // leads to; without this none is known.
        std::function<std::optional<Holder>(const QString &nativePath)> documentHolding;
        // Lets the keys typed a moment before reach the model.
        std::function<void()> settleEdits;
        // Puts a question into the document's view (its message bar); the
        // view takes it over. Without this every question is a dialog.
        std::function<void(MessageBar *bar)> showBar;
    };

    DocumentQuestions(MarkdownDocument *document, const Context &context, QObject *parent = nullptr);

    // --- Saving ------------------------------------------------------------------
    // Lets the keys typed a moment before reach the model, then writes its
    // text, replacing the file in one step; asks for a file first ("Save
    // Markdown File", in the document's folder with its name) when the
    // document has none or `saveAs`. A document nobody changed is not written
    // again. Before writing over its own file it asks when another program
    // changed the file since it was read or saved (overwrite, reload theirs,
    // or cancel) and when the path has become a link or leads elsewhere. A
    // file that another open document holds is refused with a message naming
    // that document. A failed write is shown with the file's name and leaves
    // the document changed. Returns whether the document was saved; false too
    // when a dialog was cancelled or the document is not editable.
    //
    // The question about a file changed by another program is asked in the
    // document's bar (showBar), out of the way of the keys the user types on
    // after the save: save returns false at once, and Overwrite saves then.
    // A save before the document closes asks in a dialog.
    bool save(bool saveAs);
    // True while save runs (its dialogs included), and while its question
    // about a file changed by another program waits in the bar.
    bool isWriting() const { return m_writing || m_overwriteQuestion; }
    // Asks "Save Changes" (Yes, No, Cancel). True when the caller may close
    // the document: after a save that succeeded, or after No.
    bool askToSave();
    // Before the document closes (alone, with its window, or at quit): the
    // keys typed a moment before settle, then an editable document that holds
    // what its file does not asks to save. True when it may close; false
    // after Cancel or a save that failed, and when the questions went while
    // the edits settled.
    bool mayClose();

    // --- The keys on their way ------------------------------------------------------
    // Lets the keys typed a moment before reach the model. The commands that
    // read the text call it first (save, close, print, export, the agent's
    // send), and nothing else: the wait for the editor's page is theirs alone.
    void settleEdits();

    // --- Reading ----------------------------------------------------------------
    // Reads the file again under the rules of opening, and tells the user
    // what keeps it from being read (or that it is not UTF-8 text): through
    // `tell` when given, else in a dialog. A file that is gone is the
    // file-change watch's to tell; a document without a file reads nothing.
    void reload(const std::function<void(const Dialogs::Message &)> &tell = {});

    // --- Exporting --------------------------------------------------------------
    // Asks for a file ("Save HTML"), then the view for the rendered HTML
    // (htmlWanted), which htmlReady then saves in that file and shows on
    // disk; past half a second a note says the export is under way, and its
    // Cancel drops it. An untitled document has no HTML of its own yet: the
    // user is told so.
    void exportToHTML();
    // An answer to a request for HTML: only the export's own go into a file.
    void htmlReady(const QString &id, const QString &html);

    // --- Notes ---------------------------------------------------------------------
    // The notes of the document's side file, in order; none without a file.
    QList<MarkdownNote> notes() const;
    // Appends, replaces (moving it to the end) or removes a note in the side
    // file; a failure, or a damaged side file kept aside, is told to the
    // user. Without a file nothing happens.
    void addNote(const MarkdownNote &note);
    void updateNote(const MarkdownNote &note);
    void removeNote(const MarkdownNote &note);
    // Shows a note's text.
    void showNote(const MarkdownNote &note);

    // --- Git ----------------------------------------------------------------------
    // Asks "Replace your changes to ...?" (Yes, No) before a fetch restores
    // the file `fileName` from the upstream branch `upstream`, which loses
    // its uncommitted changes. True for Yes.
    bool askToReplaceWithUpstream(const QString &fileName, const QString &upstream);

    // A failure of something the document did (a write, a print, a git
    // step): its title, a sentence naming what failed, and the reason.
    void showFailure(const QString &title, const QString &message, const QString &reason);

Q_SIGNALS:
    // A save ended well, also one that had nothing to write; `wroteOwnFile`
    // when it wrote over the file the document already had.
    void saved(bool wroteOwnFile);
    // The export needs the rendered HTML: the view answers with htmlReady
    // under the same id.
    void htmlWanted(const QString &id);

private:
    QString path() const;
    QWidget *window() const;
    QString chooseFileToSave();
    // Whether the document may become the file at `target`: false, after
    // saying so, when another open document holds it.
    bool mayTakeFile(const QString &target);
    // The checks before a save writes over the document's own file; false
    // when the save is not to go on.
    bool mayWriteOwnFile();
    bool askBeforeOverwriting();
    // The answer to that question; true when the save is to write now.
    bool overwriteAnswered(Dialogs::Button answer);
    bool askBeforeWritingThroughLink(bool moved);
    // Makes a change to the side file and tells the user how it failed.
    void changeNotes(const std::function<NotesFile::Outcome(const QString &sideFile)> &change);

    MarkdownDocument *m_document;
    Context m_context;
    bool m_writing = false;
    // A save that must have its answer now (before the document closes)
    // asks in a dialog.
    bool m_answerNow = false;
    // The question about a file changed by another program, in the bar.
    QPointer<MessageBar> m_overwriteQuestion;
    // The version of the file the user said to overwrite, once.
    std::optional<FileReading::Look> m_mayOverwrite;
    void showExportProgress();
    void cancelExports();

    // The files the export's requests for HTML go to, in order, and the
    // number of answers still to come of requests cancelled.
    QStringList m_exports;
    int m_cancelledExports = 0;
    QPointer<QProgressDialog> m_exportProgress;
};
