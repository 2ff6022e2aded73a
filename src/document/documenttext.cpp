#include "document/documenttext.h"

#include "platform/lineendings.h"

namespace {

const QByteArray utf8Mark("\xEF\xBB\xBF");

} // namespace

namespace DocumentText {

Decoded decode(const QByteArray &bytes)
{
    Decoded result;
    result.byteOrderMark = bytes.startsWith(utf8Mark);
    result.text = editorForm(QString::fromUtf8(result.byteOrderMark ? bytes.mid(utf8Mark.size()) : bytes));
    return result;
}

QByteArray encode(const QString &text, bool byteOrderMark)
{
    return byteOrderMark ? utf8Mark + text.toUtf8() : text.toUtf8();
}

QString editorForm(const QString &text)
{
    // Line feeds alone are the common case, and already the editor's form.
    // Otherwise the first ending in the text is the one it keeps throughout.
    const qsizetype returnAt = text.indexOf(QLatin1Char('\r'));
    if (returnAt < 0)
        return text;
    const qsizetype feedAt = text.indexOf(QLatin1Char('\n'));
    if (feedAt >= 0 && feedAt < returnAt)
        return LineEndings::withLineFeeds(text);
    const bool returnFeed = feedAt == returnAt + 1;
    return LineEndings::replaced(text, returnFeed ? QStringLiteral("\r\n") : QStringLiteral("\r"));
}

} // namespace DocumentText
