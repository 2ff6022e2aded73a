#include "document/documenttext.h"

#include <QRegularExpression>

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
    if (!text.contains(QLatin1Char('\r')))
        return text;
    static const QRegularExpression endings(QStringLiteral("\\r\\n|\\r|\\n"));
    const QRegularExpressionMatch first = endings.match(text);
    if (!first.hasMatch())
        return text;
    QString result = text;
    return result.replace(endings, first.captured());
}

} // namespace DocumentText
