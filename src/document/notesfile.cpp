#include "document/notesfile.h"

#include "platform/filereading.h"
#include "platform/filewriting.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <functional>

namespace {

const QStringList memberOrder{QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("content")};

// One JSON value in compact form.
QByteArray compact(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray objectText(const QJsonObject &object, const QByteArray &indent)
{
    QStringList keys;
    for (const QString &key : memberOrder) {
        if (object.contains(key))
            keys << key;
    }
    for (const QString &key : object.keys()) {
        if (!memberOrder.contains(key))
            keys << key;
    }
    if (keys.isEmpty())
        return "{}";
    QByteArray text = "{\n";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        text += indent + "    " + compact(keys.at(i)) + ": " + compact(object.value(keys.at(i)));
        text += i + 1 < keys.size() ? ",\n" : "\n";
    }
    return text + indent + "}";
}

struct Loaded
{
    QJsonArray notes;
    bool exists = false;
    bool damaged = false; // there, readable, but no JSON array
    QString error;        // could not be read at all
};

// Notes are short texts: a side file this large is not ours to read whole.
constexpr qint64 maximumSize = 16 * 1024 * 1024;

Loaded load(const QString &sideFile)
{
    Loaded result;
    // Only a regular file is read, and a named pipe put there is refused
    // without being opened. A link is never followed: what it leads to (a
    // file elsewhere, or one not made yet) is not the side file, and is
    // neither read nor replaced, as with the password store.
    const FileReading::Contents contents = FileReading::read(sideFile, maximumSize, false);
    result.exists = contents.look.kind != FileReading::Kind::Missing;
    if (!result.exists)
        return result;
    if (const QString why = FileReading::entryRefusal(contents.look); !why.isEmpty()) {
        result.error = QStringLiteral("It is not used: %1.").arg(why);
        return result;
    }
    if (contents.tooLarge) {
        result.error = QStringLiteral("The file is larger than %1 MB.").arg(maximumSize / (1024 * 1024));
        return result;
    }
    if (!contents.error.isEmpty()) {
        result.error = contents.error;
        return result;
    }
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes);
    result.damaged = !document.isArray();
    result.notes = document.array();
    return result;
}

// The notes of a side file's array in its order; reading stops quietly at
// the first element that is not an object.
QList<MarkdownNote> notesOf(const QJsonArray &elements)
{
    QList<MarkdownNote> notes;
    for (const QJsonValue &element : elements) {
        if (!element.isObject())
            break;
        notes << MarkdownNote(element.toObject());
    }
    return notes;
}

void removeFirst(QJsonArray &notes, const QString &id)
{
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes.at(i).toObject().value(QLatin1String("id")).toString().compare(id, Qt::CaseInsensitive) == 0) {
            notes.removeAt(i);
            return;
        }
    }
}

enum class Missing { Create, Skip };

NotesFile::Outcome change(const QString &sideFile, Missing missing, const std::function<void(QJsonArray &)> &edit)
{
    NotesFile::Outcome outcome;
    if (sideFile.isEmpty())
        return outcome;
    Loaded loaded = load(sideFile);
    if (!loaded.exists && missing == Missing::Skip)
        return outcome;
    if (!loaded.error.isEmpty()) {
        outcome.error = loaded.error;
        return outcome;
    }
    if (loaded.damaged) {
        // What the file holds may still matter to its owner: it is kept under
        // a new name, never overwritten.
        outcome.keptAs = FileWriting::setAside(sideFile);
        if (outcome.keptAs.isEmpty()) {
            outcome.error = QStringLiteral("The file holds no list of notes and could not be set aside.");
            return outcome;
        }
        loaded.notes = QJsonArray();
    }
    edit(loaded.notes);
    outcome.error = FileWriting::replaceWhole(sideFile, NotesFile::toText(loaded.notes));
    return outcome;
}

} // namespace

namespace NotesFile {

QString path(const QString &documentPath)
{
    if (documentPath.isEmpty())
        return {};
    const QFileInfo info(documentPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype extension = dot < 0 ? 0 : name.size() - dot - 1;
    return info.dir().filePath(name.left(qMax<qsizetype>(0, name.size() - extension - 1)) + QStringLiteral(".mdnotes"));
}

QList<MarkdownNote> read(const QString &sideFile)
{
    return sideFile.isEmpty() ? QList<MarkdownNote>() : notesOf(load(sideFile).notes);
}

QList<MarkdownNote> fromText(const QByteArray &text)
{
    return notesOf(QJsonDocument::fromJson(text).array());
}

Outcome add(const QString &sideFile, const MarkdownNote &note)
{
    return change(sideFile, Missing::Create, [&note](QJsonArray &notes) { notes.append(note.ToJSON()); });
}

Outcome update(const QString &sideFile, const MarkdownNote &note)
{
    return change(sideFile, Missing::Skip, [&note](QJsonArray &notes) {
        removeFirst(notes, note.ID);
        notes.append(note.ToJSON());
    });
}

Outcome remove(const QString &sideFile, const MarkdownNote &note)
{
    return change(sideFile, Missing::Skip, [&note](QJsonArray &notes) { removeFirst(notes, note.ID); });
}

QByteArray toText(const QJsonArray &notes)
{
    if (notes.isEmpty())
        return "[\n]\n";
    QByteArray text = "[\n";
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QJsonValue element = notes.at(i);
        text += "    " + (element.isObject() ? objectText(element.toObject(), "    ") : compact(element));
        text += i + 1 < notes.size() ? ",\n" : "\n";
    }
    return text + "]\n";
}

} // namespace NotesFile
