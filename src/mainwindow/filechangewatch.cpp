#include "mainwindow/filechangewatch.h"

#include "document/markdownfile.h"
#include "platform/messagebar.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopedValueRollback>

using Action = MarkdownDocument::DiskAction;

namespace {

Action actionFor(MarkdownFile *document)
{
    MarkdownDocument *model = document->model();
    return MarkdownDocument::decide(model->diskChange(), model->hasEdits(), document->IsWriting());
}

} // namespace

FileChangeWatch::FileChangeWatch(Host host)
    : m_host(std::move(host))
{
}

void FileChangeWatch::pass()
{
    // A question answered by a responder runs inside the pass: a tick that
    // falls due meanwhile starts no second pass.
    if (m_checking)
        return;
    const QScopedValueRollback<bool> checking(m_checking, true);
    // Questions answered, or gone with their documents.
    m_questions.removeIf([](const auto &entry) { return !entry.value().document || !entry.value().bar; });
    QList<QPointer<MarkdownFile>> watched;
    for (MarkdownFile *document : m_host.documents())
        watched << document;

    for (const QPointer<MarkdownFile> &document : std::as_const(watched)) {
        // A document closed meanwhile is gone.
        if (document && m_host.holds(document))
            checkFile(document);
    }
}

void FileChangeWatch::checkFile(MarkdownFile *document)
{
    if (keepsQuestion(document))
        return;
    // The path is looked at first: a named pipe or a huge file put in the
    // document's place is never opened or read whole here, and only a file
    // of the size of the version known is read, to find the same bytes.
    Action action = actionFor(document);
    if (action == Action::Reload) {
        // Keys still on their way to the document are edits it holds: the
        // file read in silence would go over them.
        const QPointer<MarkdownFile> watched = document;
        document->SettleEdits();
        if (!watched || !m_host.holds(watched))
            return;
        action = actionFor(document);
    }
    switch (action) {
    case Action::Nothing:
        break;
    case Action::Reload:
    case Action::Refuse:
        // A refused reading tells why, once for that version of the file.
        reload(document);
        break;
    case Action::Ask:
        // A file that came to hold the very text shown asks nothing.
        if (!document->model()->takeFileIfSame())
            askToReload(document);
        break;
    case Action::TellGone:
        tellFileGone(document);
        break;
    }
}

bool FileChangeWatch::keepsQuestion(MarkdownFile *document)
{
    const auto found = m_questions.find(document);
    if (found == m_questions.end())
        return false;
    if (!found->bar || found->document != document) {
        m_questions.erase(found);
        return false;
    }
    // A save under way settles the question one way or the other.
    if (document->IsWriting())
        return true;
    const Action action = actionFor(document);
    if (found->kind == Kind::ChangedOnDisk && action == Action::Ask) {
        const FileReading::Look now = FileReading::look(document->path());
        if (now == found->about)
            return true;
        // The file changed again while the question waited: it may hold the
        // text shown now, which leaves nothing to ask.
        if (!document->model()->takeFileIfSame()) {
            found->about = now;
            return true;
        }
        withdraw(document);
        return true;
    }
    // A note stays until it is read, unless there is something new to say;
    // the one of a file gone, until the file is there again (saved, or
    // brought back).
    const bool stands = found->kind == Kind::Gone ? document->model()->isGone() : found->kind == Kind::Note;
    if (stands && action == Action::Nothing)
        return true;
    // The change no longer calls for the question (the document was saved or
    // read again, or its edits were undone), or there is something new to
    // say: the pass goes on from what stands now.
    withdraw(document);
    return false;
}

void FileChangeWatch::askToReload(MarkdownFile *document)
{
    QPointer<MarkdownFile> asked = document;
    const QString file = document->path();
    const Dialogs::Message question = Dialogs::message(
        Dialogs::Icon::Caution, QStringLiteral("File Changed"),
        QStringLiteral("The file \"%1\" has changed on disk, and it holds edits here.").arg(QFileInfo(file).fileName()),
        QStringLiteral("Do you wish to reload the file from disk? The edits made here are then lost."),
        {.action = QStringLiteral("Yes"), .cancel = QStringLiteral("No")});
    const auto answered = [asked, file, holds = m_host.holds](Dialogs::Button button) {
        if (!asked || !holds(asked) || asked->path() != file || asked->IsWriting())
            return;
        if (button == Dialogs::Button::Action)
            asked->Reload();
        else
            asked->model()->declineDiskVersion();
    };
    put(document, Kind::ChangedOnDisk, question, answered, FileReading::look(file));
}

void FileChangeWatch::tellFileGone(MarkdownFile *document)
{
    // Marked first: whatever happens while the note shows, closing the
    // document asks to save its text.
    document->model()->markGone();
    const QString file = document->path();
    const Dialogs::Message note = Dialogs::message(
        Dialogs::Icon::Caution, QStringLiteral("File Deleted"),
        QStringLiteral("The file \"%1\" was deleted or moved away.").arg(QFileInfo(file).fileName()),
        QStringLiteral("Its text stays open here as unsaved: save it to write the file \"%1\" again, "
                       "or close it to let it go.")
            .arg(file));
    put(document, Kind::Gone, note, {});
}

void FileChangeWatch::reload(MarkdownFile *document)
{
    QPointer<MarkdownFile> told = document;
    document->Reload([this, told](const Dialogs::Message &note) {
        if (told)
            put(told, Kind::Note, note, {});
    });
}

void FileChangeWatch::put(MarkdownFile *document, Kind kind, const Dialogs::Message &message,
                          const std::function<void(Dialogs::Button)> &answered, const FileReading::Look &about)
{
    withdraw(document);
    MessageBar *bar = Dialogs::askInView(message, answered ? answered : [](Dialogs::Button) {});
    if (!bar)
        return;
    m_questions.insert(document, {document, bar, kind, about});
    document->showMessageBar(bar);
}

void FileChangeWatch::withdraw(const MarkdownFile *document)
{
    const auto found = m_questions.find(document);
    if (found == m_questions.end())
        return;
    if (found->bar) {
        found->bar->hide();
        found->bar->deleteLater();
    }
    m_questions.erase(found);
}
