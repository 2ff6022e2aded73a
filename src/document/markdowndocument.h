#pragma once

#include "document/openablefile.h"
#include "editor/editortext.h"
#include "editor/textbuffer.h"
#include "platform/filereading.h"
#include "preview/frontmatter.h"

#include <QObject>
#include <QString>

#include <optional>

// One Markdown document apart from any view: its text with the front matter
// of that text, the file it belongs to, the version of that file on disk it
// was read from or saved as, and whether it holds what that version does not.
// It has no widget and no page. The text is one buffer (buffer()), which the
// source editor binds to and changes as the page's edits happen, so that the
// document holds the text at every moment and nothing needs to ask a page for
// it; views follow its signals.
//
// It also tells what an outside change of its file calls for, from what stands
// at the path now, looked at without opening anything (diskChange and the pure
// decide), and what stands in the way of a save (saveObstacle).
class MarkdownDocument : public QObject
{
    Q_OBJECT

public:
    // What stands at the document's path now, against the version it read or
    // saved.
    enum class DiskChange {
        None,       // that version still, or one the user was asked or told about
        Modified,   // another file or another version: written, replaced or relinked
        Gone,       // nothing any more
        Returned,   // a file again after it was gone (or where none was known)
        NotAFile,   // a folder, a named pipe, a device or a socket
        TooLarge,   // a file larger than a document may be
        Unreadable, // the path cannot even be looked at
    };

    // What the file-change watch does about a change.
    enum class DiskAction {
        Nothing,
        Reload,   // read the file again, quietly: the document holds nothing it lacks
        Ask,      // the document holds edits: ask before reading over them
        TellGone, // tell once that the file is gone; the document then counts as changed
        Refuse,   // read nothing; a reload tells why the file cannot be read
    };

    // What stands in the way of writing the document over its own file.
    enum class SaveObstacle {
        None,
        ChangedOnDisk, // another program wrote, replaced or made the file since
        BecameLink,    // the path is a link now: a save would write where it leads
        LinkMoved,     // the link leads elsewhere than it did
        NotAFile,      // a folder, a named pipe, a device or a socket stands there
    };

    // How a reading went: the verdict of the rules of opening on what was
    // read, and whether the text is now the file's.
    struct Reading
    {
        OpenableFile::Result result;
        bool applied = false;
    };

    // `path` is the native path of the document's file; "" for a new,
    // untitled document. Nothing is read yet.
    explicit MarkdownDocument(const QString &path = QString(), QObject *parent = nullptr);

    // --- The file ---------------------------------------------------------------
    QString path() const { return m_path; }
    // The version on disk last read or saved; a look of kind Missing before
    // the first.
    const FileReading::Look &diskVersion() const { return m_disk; }
    // Whether the text was read from the file or saved to it at least once.
    bool hasBeenRead() const { return m_read; }
    // The file disappeared while the document was open (see markGone).
    bool isGone() const { return m_gone; }

    // --- The text -------------------------------------------------------------------
    // The text as it stands, in the editor's form (one kind of line ending, no
    // byte-order mark).
    QString text() const { return m_buffer->text(); }
    // The buffer that holds it, for the editor to bind to: an edit made there
    // is the document's (textChanged).
    TextBuffer *buffer() const { return m_buffer; }
    // The text last read or saved, in the same form.
    QString savedText() const { return m_savedText; }
    // Whether the file began with a byte-order mark; a save puts it back.
    bool byteOrderMark() const { return m_byteOrderMark; }
    // The front matter pairs and the body of the text (split off when first
    // asked for after a change).
    const FrontMatter &frontMatter() const;

    // Whether the text differs, exactly, from the text last read or saved.
    bool hasEdits() const { return !m_buffer->holds(m_savedText); }
    // Whether the document holds what its file does not: edits, or a file
    // that is gone.
    bool isModified() const { return m_gone || hasEdits(); }

    // An edit: the whole text as it stands now.
    void setText(const QString &text);
    // Edits of the text, applied in order. Edits that do not fit the text
    // change nothing and answer false.
    bool applyEdits(const QList<EditorText::Edit> &edits) { return m_buffer->apply(edits); }

    // --- Reading ----------------------------------------------------------------------
    // Takes what opening read already (OpenableFile::examine of the path).
    Reading load(const OpenableFile::Result &examined);
    // Reads the file again under the rules of opening. A file that may not be
    // opened leaves the text as it is; that version of it then counts as
    // told, so the watch does not report it again. A file that holds the text
    // as it stands becomes the version read without touching the text
    // (fileMatched, not loaded).
    Reading reload();
    // Whether the file holds exactly the text as it stands (another program
    // wrote the same text, or wrote it back): then that version becomes the
    // one read, and the document holds nothing its file does not. Reads the
    // file; the text is never touched.
    bool takeFileIfSame();

    // --- The file-change watch -----------------------------------------------------
    // What stands at the path now. Only looks: nothing is opened, so a named
    // pipe swapped in blocks nothing. A regular file of the same size as the
    // version read or saved is read and compared (once for each new look at
    // it): one that holds the same bytes (touched, or written again by
    // write-and-rename, as sync tools and checkouts do) becomes that version,
    // and nothing changed.
    DiskChange diskChange();
    // The change from `known` (read or saved) to `now`; `gone` when the
    // document was told its file is gone.
    static DiskChange compare(const FileReading::Look &known, const FileReading::Look &now, bool gone);
    // What the watch does about `change` for a document that holds edits or
    // not, and that is being written or not.
    static DiskAction decide(DiskChange change, bool hasEdits, bool writing);
    // The user declined reading the present version: no change is reported
    // again until the file changes once more.
    void declineDiskVersion();
    // The file is gone: the document counts as modified until it is saved or
    // read again.
    void markGone();

    // --- Saving ------------------------------------------------------------------------
    // Whether saving to `target` would write nothing: it is the document's own
    // file, it is there, and the document holds nothing it does not.
    bool isSavedAs(const QString &target) const;
    // What stands in the way of writing over the document's own file now. A
    // file that holds the same bytes as the version read or saved, touched or
    // written again, stands in no way (as for diskChange).
    SaveObstacle saveObstacle();
    static SaveObstacle saveObstacle(const FileReading::Look &known, const FileReading::Look &now);
    // Writes the text (behind the byte-order mark the file had) to `target`,
    // replacing it in one step; from then on `target` is the document's file.
    // Returns "" or why the file could not be written, naming a read-only
    // folder as the reason. A failed write leaves the old file whole and the
    // document as it was.
    QString save(const QString &target);

Q_SIGNALS:
    // The text was replaced by what the file holds (opening, a reload).
    void loaded();
    // The file was found to hold the text as it stands, which stays as it
    // was: that version is now the one read.
    void fileMatched();
    // An edit changed the text (here or in the buffer, by the editor).
    void textChanged();
    // isModified() turned.
    void modifiedChanged(bool modified);
    // The text was written to the file.
    void saved();
    // A save made another file the document's file.
    void pathChanged(const QString &path);
    // The file disappeared while the document was open.
    void fileGone();

private:
    Reading apply(const OpenableFile::Result &result);
    // The file at `look` holds the text as it stands: that version becomes
    // the one read.
    void matchFile(const FileReading::Look &look, bool byteOrderMark, const QByteArray &bytes);
    // The text as it stands is the version of the file at `look` (read,
    // matched or saved), whose bytes are `bytes`: nothing is declined, and the
    // file is there.
    void takeVersion(const FileReading::Look &look, bool byteOrderMark, const QByteArray &bytes);
    // Whether the file, looked at as `now`, holds the bytes of the version
    // known (touched, or the same bytes written again): then `now` becomes
    // that version's look. Reads the file only when its size and link are the
    // version's.
    bool takeSameBytes(const FileReading::Look &now);
    // The buffer changed: an edit, or the text read.
    void bufferEdited();
    // Raises modifiedChanged when isModified() is no longer what it last told.
    void reportModified();

    QString m_path;
    TextBuffer *m_buffer;
    QString m_savedText;
    // What modifiedChanged last told.
    bool m_modified = false;
    // The buffer takes the text read from the file: that is no edit.
    bool m_reading = false;
    bool m_byteOrderMark = false;
    mutable FrontMatter m_frontMatter;
    mutable bool m_frontMatterStale = true;
    FileReading::Look m_disk;
    // A digest of the bytes of that version (qHash with the process's seed:
    // a few milliseconds for the largest document, and another program cannot
    // aim at it).
    size_t m_diskDigest = 0;
    // A version the user declined, or was told cannot be read.
    std::optional<FileReading::Look> m_declined;
    bool m_read = false;
    bool m_gone = false;
};
