#include "mainwindow/filechangewatch.h"

#include "document/markdownfile.h"
#include "platform/dialogs.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopedValueRollback>

FileChangeWatch::FileChangeWatch(Host host)
    : m_host(std::move(host))
{
}

void FileChangeWatch::pass()
{
    // The questions below are modal: ticks that fall due meanwhile start no
    // second pass.
    if (m_checking)
        return;
    const QScopedValueRollback<bool> checking(m_checking, true);
    QList<QPointer<MarkdownFile>> watched;
    for (MarkdownFile *document : m_host.documents())
        watched << document;

    for (const QPointer<MarkdownFile> &document : std::as_const(watched)) {
        // A document closed while a question was open is gone.
        if (document && m_host.holds(document))
            checkFile(document);
    }
}

void FileChangeWatch::checkFile(MarkdownFile *document)
{
    using Action = MarkdownDocument::DiskAction;
    MarkdownDocument *model = document->model();
    // The path is only looked at: a named pipe or a huge file put in the
    // document's place is never opened or read whole here.
    switch (MarkdownDocument::decide(model->diskChange(), model->hasEdits(), document->IsWriting())) {
    case Action::Nothing:
        break;
    case Action::Reload:
    case Action::Refuse:
        // A refused reading tells why, once for that version of the file.
        document->Reload();
        break;
    case Action::Ask:
        askToReload(document);
        break;
    case Action::TellGone:
        tellFileGone(document);
        break;
    }
}

void FileChangeWatch::askToReload(MarkdownFile *document)
{
    QPointer<MarkdownFile> asked = document;
    const QString file = document->path();
    const bool reload = m_host.ask(QStringLiteral("File Changed"),
                                   QStringLiteral("The file \"%1\" has changed on disk, and it holds edits here.")
                                       .arg(QFileInfo(file).fileName()),
                                   QStringLiteral("Do you wish to reload the file from disk? The edits made here are then lost."),
                                   QStringLiteral("Yes"), QStringLiteral("No"));
    if (!asked || !m_host.holds(asked) || asked->path() != file || asked->IsWriting())
        return;
    if (reload)
        asked->Reload();
    else
        asked->model()->declineDiskVersion();
}

void FileChangeWatch::tellFileGone(MarkdownFile *document)
{
    // Marked first: whatever happens while the message is open, closing the
    // document asks to save its text.
    document->model()->markGone();
    const QString file = document->path();
    const Dialogs::Message message = Dialogs::message(
        Dialogs::Icon::Caution, QStringLiteral("File Deleted"),
        QStringLiteral("The file \"%1\" was deleted or moved away.").arg(QFileInfo(file).fileName()),
        QStringLiteral("Its text stays open here as unsaved: save it to write the file \"%1\" again, "
                       "or close it to let it go.")
            .arg(file));
    Dialogs::showMessage(message, m_host.window);
}
