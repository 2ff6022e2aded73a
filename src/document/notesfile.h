#pragma once

#include "document/markdownnote.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// The notes side file beside a document: one JSON array of {"id", "title",
// "content"} objects, oldest first, written expanded with four spaces per
// level. Nothing is kept in memory: every operation reads the file afresh,
// and every change rewrites it whole in one step (a failed write leaves the
// old file as it was).
namespace NotesFile {

// The side file of the document file at `documentPath`: in its folder, its
// name shortened by the length of its extension plus one, then ".mdnotes"
// ("Chapter 1.md" gives "Chapter 1.mdnotes", "README" gives "READM.mdnotes").
// "" for a document without a file.
QString path(const QString &documentPath);

// The notes of the side file in file order: none when it is missing or holds
// no array; reading stops quietly at the first element that is not an object.
QList<MarkdownNote> read(const QString &sideFile);
// The same for the side file's text.
QList<MarkdownNote> fromText(const QByteArray &text);

// How a change went.
struct Outcome
{
    // Why nothing was written; "" when the change was written, or when there
    // was nothing to change.
    QString error;
    // Where a side file that held no JSON array was set aside before the new
    // one was written ("" when none was).
    QString keptAs;
};

// Appends `note`, creating the side file when it is missing.
Outcome add(const QString &sideFile, const MarkdownNote &note);
// Removes the first note whose id equals the note's, ignoring letter case, and
// appends the note: an updated note moves to the end. A missing side file
// stays missing.
Outcome update(const QString &sideFile, const MarkdownNote &note);
// Removes the first note whose id equals the note's, ignoring letter case. A
// missing side file stays missing.
Outcome remove(const QString &sideFile, const MarkdownNote &note);

// The file's text for `notes`: expanded JSON, four spaces per level, each
// note's members in the order "id", "title", "content".
QByteArray toText(const QJsonArray &notes);

} // namespace NotesFile
