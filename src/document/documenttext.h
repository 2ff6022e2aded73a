#pragma once

#include <QByteArray>
#include <QString>

// A document's file as bytes and as the text the source editor holds. The
// editor keeps neither a byte-order mark nor more than one kind of line
// ending, so the text a document compares and saves is the file's text in
// the editor's form, and the mark is put back when the file is written.
namespace DocumentText {

struct Decoded
{
    // The file's text in the editor's form (EditorText::editorForm), without the mark.
    QString text;
    // Whether the file began with a UTF-8 byte-order mark.
    bool byteOrderMark = false;
};

// Reads the bytes of a document's file as UTF-8.
Decoded decode(const QByteArray &bytes);

// The bytes to write for `text`: UTF-8, behind a byte-order mark when asked.
QByteArray encode(const QString &text, bool byteOrderMark);

} // namespace DocumentText
