// A document's notes side file as any bytes: reading never fails, and a
// rewrite loses nothing. Whatever array the file holds, the text written back
// after a change reads as the same array (members and elements the program
// does not know included), and every note read, and a new note made of the
// input's text, reads back as it was written.
#include "fuzztarget.h"

#include "document/notesfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool same(const QList<MarkdownNote> &a, const QList<MarkdownNote> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).ID != b.at(i).ID || a.at(i).Title != b.at(i).Title || a.at(i).Content != b.at(i).Content)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size);
    QList<MarkdownNote> notes = NotesFile::fromText(text);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonArray held = document.array();
    FUZZ_CHECK(notes.size() <= held.size());
    FUZZ_CHECK(QJsonDocument::fromJson(NotesFile::toText(held)).array() == held);

    const QList<QString> pieces = Fuzz::texts(data, size);
    // Made with an id of its own: a fresh one costs a database query.
    const MarkdownNote added(QJsonObject{{QStringLiteral("id"), pieces.first().left(36)},
                                         {QStringLiteral("title"), pieces.first().left(64)},
                                         {QStringLiteral("content"), pieces.last()}});
    notes << added;
    QJsonArray written;
    for (const MarkdownNote &note : std::as_const(notes))
        written.append(note.ToJSON());
    FUZZ_CHECK(same(NotesFile::fromText(NotesFile::toText(written)), notes));
    return 0;
}
