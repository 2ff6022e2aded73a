#pragma once

#include "platform/dialogs.h"
#include "platform/filereading.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class MarkdownFile;
class MessageBar;

// The main window's watch over its documents' files, one pass at a time
// (the window runs one a second). For each document it looks at the file's
// path, decides, and acts: a file that holds the bytes of the version read
// or saved (touched, or written again by write-and-rename) is no change; an
// outside change is taken quietly when the file now holds the document's
// text, read again when the document holds no edits, and asked about when
// it does; a file that can no longer be read is
// told once for that version; a file gone is told once, and its document
// then counts as unsaved.
//
// What the watch has to ask or tell goes into the document's own message
// bar, never into a dialog: the user may be typing there or in another
// window, and no key of theirs goes to, or answers, a question they did not
// ask for. One outside change gets one question: while it waits, the watch
// asks nothing more about that document, and it withdraws the question once
// the change no longer calls for it (the document was saved, read again or
// came to match the file).
class FileChangeWatch
{
public:
    // What the watch needs of its window.
    struct Host
    {
        // The documents to look at, in row order.
        std::function<QList<MarkdownFile *>()> documents;
        // Whether the document is still open there.
        std::function<bool(const MarkdownFile *document)> holds;
    };

    explicit FileChangeWatch(Host host);

    // One pass over the documents.
    void pass();

private:
    // What a document was asked or told.
    enum class Kind {
        ChangedOnDisk, // "File Changed": reload over the edits?
        Gone,          // "File Deleted"
        Note,          // why the file cannot be read
    };
    struct Question
    {
        QPointer<MarkdownFile> document;
        QPointer<MessageBar> bar;
        Kind kind = Kind::Note;
        // The version of the file a "File Changed" question is about.
        FileReading::Look about;
    };

    // The watch's work for one document.
    void checkFile(MarkdownFile *document);
    // Whether the question open for `document` still stands (and nothing
    // more is to be done about the document at this pass).
    bool keepsQuestion(MarkdownFile *document);
    void askToReload(MarkdownFile *document);
    void tellFileGone(MarkdownFile *document);
    void reload(MarkdownFile *document);
    // Puts `message` in the document's bar, in place of what it held;
    // `answered` hears the button. `about` is the version of the file asked
    // about.
    void put(MarkdownFile *document, Kind kind, const Dialogs::Message &message,
             const std::function<void(Dialogs::Button)> &answered, const FileReading::Look &about = {});
    void withdraw(const MarkdownFile *document);

    Host m_host;
    bool m_checking = false;
    QHash<const MarkdownFile *, Question> m_questions;
};
