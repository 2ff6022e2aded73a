#include "document/markdowndocument.h"

#include "document/documenttext.h"
#include "platform/filewriting.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

using FileReading::Kind;
using FileReading::Look;

namespace {

// A document reads its own block with escapes resolved, as it writes them.
FrontMatter split(const QString &text)
{
    return FrontMatter::extractFrontmatter(text, FrontMatter::Quotes::Escaped);
}

// Whether this user may make files in `folder` (asked of the system with the
// rights the file operations themselves use).
bool folderWritable(const QString &folder)
{
#ifdef Q_OS_UNIX
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK, AT_EACCESS) == 0)
        return true;
    return errno != EACCES && errno != EROFS && errno != EPERM;
#else
    return QFileInfo(folder).isWritable();
#endif
}

// A failed write's reason in the user's terms where the system's words
// ("Permission denied") do not say what stands in the way.
QString writeFailure(const QString &target, const QString &reason)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!folderWritable(folder))
        return QStringLiteral("The folder \"%1\" is read-only: no file can be saved in it.").arg(folder);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("The file is read-only.");
    return reason;
}

} // namespace

MarkdownDocument::MarkdownDocument(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_buffer(new TextBuffer(this))
{
    connect(m_buffer, &TextBuffer::edited, this, &MarkdownDocument::bufferEdited);
}

// ---- The text ------------------------------------------------------------------

const FrontMatter &MarkdownDocument::frontMatter() const
{
    // Split when asked: an edit at every keystroke must not copy the body of
    // a long text each time.
    if (m_frontMatterStale) {
        m_frontMatter = split(text());
        m_frontMatterStale = false;
    }
    return m_frontMatter;
}

void MarkdownDocument::setText(const QString &text)
{
    m_buffer->setText(text);
}

void MarkdownDocument::bufferEdited()
{
    m_frontMatterStale = true;
    // The text read is told as loaded, once the document is the file's.
    if (m_reading)
        return;
    Q_EMIT textChanged();
    reportModified();
}

void MarkdownDocument::reportModified()
{
    const bool modified = isModified();
    if (modified != m_modified) {
        m_modified = modified;
        Q_EMIT modifiedChanged(modified);
    }
}

// ---- Reading -------------------------------------------------------------------

MarkdownDocument::Reading MarkdownDocument::load(const OpenableFile::Result &examined)
{
    return apply(examined);
}

MarkdownDocument::Reading MarkdownDocument::reload()
{
    if (m_path.isEmpty())
        return {{OpenableFile::Verdict::Missing}, false};
    return apply(OpenableFile::examine(m_path));
}

MarkdownDocument::Reading MarkdownDocument::apply(const OpenableFile::Result &result)
{
    if (!OpenableFile::opens(result.verdict)) {
        // A gone file is the watch's to tell; anything else standing there is
        // told by whoever reads, once for that version.
        if (result.verdict != OpenableFile::Verdict::Missing)
            m_declined = result.look;
        // A pipe, folder or device in the file's place leaves the text
        // nowhere but here: it counts as gone, so closing asks to save it.
        if (result.verdict == OpenableFile::Verdict::NotAFile && m_read)
            markGone();
        return {result, false};
    }
    const DocumentText::Decoded decoded = DocumentText::decode(result.bytes);
    // The text the file holds stands already: the panes keep it as it is.
    if (m_read && m_buffer->holds(decoded.text)) {
        matchFile(result.look, decoded.byteOrderMark, result.bytes);
        return {result, true};
    }
    {
        const QScopedValueRollback<bool> reading(m_reading, true);
        m_buffer->setText(decoded.text);
    }
    takeVersion(result.look, decoded.byteOrderMark, result.bytes);
    Q_EMIT loaded();
    reportModified();
    return {result, true};
}

bool MarkdownDocument::takeFileIfSame()
{
    if (m_path.isEmpty())
        return false;
    const OpenableFile::Result result = OpenableFile::examine(m_path);
    if (result.verdict != OpenableFile::Verdict::Open)
        return false;
    const DocumentText::Decoded decoded = DocumentText::decode(result.bytes);
    if (!m_buffer->holds(decoded.text))
        return false;
    matchFile(result.look, decoded.byteOrderMark, result.bytes);
    return true;
}

void MarkdownDocument::matchFile(const FileReading::Look &look, bool byteOrderMark, const QByteArray &bytes)
{
    takeVersion(look, byteOrderMark, bytes);
    Q_EMIT fileMatched();
    reportModified();
}

void MarkdownDocument::takeVersion(const FileReading::Look &look, bool byteOrderMark, const QByteArray &bytes)
{
    m_savedText = text();
    m_byteOrderMark = byteOrderMark;
    m_disk = look;
    m_diskDigest = qHash(bytes, QHashSeed::globalSeed());
    m_declined.reset();
    m_read = true;
    m_gone = false;
}

// ---- The file-change watch --------------------------------------------------------

MarkdownDocument::DiskChange MarkdownDocument::diskChange()
{
    if (m_path.isEmpty())
        return DiskChange::None;
    const Look now = FileReading::look(m_path);
    if (m_declined && now == *m_declined)
        return DiskChange::None;
    const DiskChange change = compare(m_disk, now, m_gone);
    return change == DiskChange::Modified && takeSameBytes(now) ? DiskChange::None : change;
}

bool MarkdownDocument::takeSameBytes(const Look &now)
{
    // Another size holds other bytes; a link made, moved or gone is a change
    // of its own, whatever the file it leads to holds.
    if (!m_read || m_gone || m_disk.kind != Kind::Regular || now.kind != Kind::Regular || now.size != m_disk.size
        || now.isLink != m_disk.isLink || now.linkTarget != m_disk.linkTarget)
        return false;
    const FileReading::Contents read = FileReading::read(m_path, OpenableFile::maximumSize);
    // Changed again meanwhile: the next look compares again.
    if (!read.error.isEmpty() || read.look != now || qHash(read.bytes, QHashSeed::globalSeed()) != m_diskDigest)
        return false;
    m_disk = now;
    return true;
}

MarkdownDocument::DiskChange MarkdownDocument::compare(const Look &known, const Look &now, bool gone)
{
    if (now.kind == Kind::Unreadable)
        return DiskChange::Unreadable;
    if (!now.exists())
        return gone || !known.exists() ? DiskChange::None : DiskChange::Gone;
    if (now.kind != Kind::Regular)
        return DiskChange::NotAFile;
    if (now.size > OpenableFile::maximumSize)
        return DiskChange::TooLarge;
    if (gone || !known.exists())
        return DiskChange::Returned;
    return now == known ? DiskChange::None : DiskChange::Modified;
}

MarkdownDocument::DiskAction MarkdownDocument::decide(DiskChange change, bool hasEdits, bool writing)
{
    // A save under way writes the file itself; what it finds afterwards is
    // looked at again at the next turn.
    if (writing)
        return DiskAction::Nothing;
    switch (change) {
    case DiskChange::None:
        return DiskAction::Nothing;
    case DiskChange::Modified:
    case DiskChange::Returned:
        return hasEdits ? DiskAction::Ask : DiskAction::Reload;
    case DiskChange::Gone:
        return DiskAction::TellGone;
    case DiskChange::NotAFile:
    case DiskChange::TooLarge:
    case DiskChange::Unreadable:
        return DiskAction::Refuse;
    }
    return DiskAction::Nothing;
}

void MarkdownDocument::declineDiskVersion()
{
    if (!m_path.isEmpty())
        m_declined = FileReading::look(m_path);
}

void MarkdownDocument::markGone()
{
    if (m_gone)
        return;
    m_gone = true;
    Q_EMIT fileGone();
    reportModified();
}

// ---- Saving -------------------------------------------------------------------------

bool MarkdownDocument::isSavedAs(const QString &target) const
{
    return !target.isEmpty() && target == m_path && !isModified() && FileReading::look(target).exists();
}

MarkdownDocument::SaveObstacle MarkdownDocument::saveObstacle()
{
    if (m_path.isEmpty())
        return SaveObstacle::None;
    const Look now = FileReading::look(m_path);
    const SaveObstacle obstacle = saveObstacle(m_disk, now);
    return obstacle == SaveObstacle::ChangedOnDisk && takeSameBytes(now) ? SaveObstacle::None : obstacle;
}

MarkdownDocument::SaveObstacle MarkdownDocument::saveObstacle(const Look &known, const Look &now)
{
    // A file that is gone is made again; a path that cannot be looked at
    // fails the write, which says why.
    if (!now.exists())
        return SaveObstacle::None;
    if (now.kind != Kind::Regular)
        return SaveObstacle::NotAFile;
    if (now.isLink && !known.isLink)
        return SaveObstacle::BecameLink;
    if (now.isLink && now.linkTarget != known.linkTarget)
        return SaveObstacle::LinkMoved;
    return now == known ? SaveObstacle::None : SaveObstacle::ChangedOnDisk;
}

QString MarkdownDocument::save(const QString &target)
{
    const QByteArray bytes = DocumentText::encode(text(), m_byteOrderMark);
    const QString failure = FileWriting::replaceWhole(target, bytes);
    if (!failure.isEmpty())
        return writeFailure(target, failure);
    const bool moved = target != m_path;
    m_path = target;
    takeVersion(FileReading::look(target), m_byteOrderMark, bytes);
    if (moved)
        Q_EMIT pathChanged(target);
    Q_EMIT saved();
    reportModified();
    return {};
}
