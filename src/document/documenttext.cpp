/*
 * Converts between a file's bytes and the editor's text: decode strips a leading byte-order mark
 * and reports it, so that encode can put it back when asked.
 */
#include "document/documenttext.h"

#include "editor/editortext.h"

namespace {

const QByteArray utf8Mark("\xEF\xBB\xBF");

} // namespace

namespace DocumentText {

Decoded decode(const QByteArray &bytes)
{
    Decoded result;
    result.byteOrderMark = bytes.startsWith(utf8Mark);
    result.text = EditorText::editorForm(QString::fromUtf8(result.byteOrderMark ? bytes.mid(utf8Mark.size()) : bytes));
    return result;
}

QByteArray encode(const QString &text, bool byteOrderMark)
{
    return byteOrderMark ? utf8Mark + text.toUtf8() : text.toUtf8();
}

} // namespace DocumentText
