#include "editor/editortext.h"

#include "platform/lineendings.h"

namespace EditorText {

namespace {

bool fits(qsizetype length, const Edit &edit)
{
    return edit.position >= 0 && edit.removed >= 0 && edit.position <= length && edit.removed <= length - edit.position;
}

} // namespace

bool fits(qsizetype length, const QList<Edit> &edits)
{
    for (const Edit &edit : edits) {
        if (!fits(length, edit))
            return false;
        length += edit.inserted.size() - edit.removed;
    }
    return true;
}

bool apply(QString &text, const Edit &edit)
{
    if (!fits(text.size(), edit))
        return false;
    text.replace(edit.position, edit.removed, edit.inserted);
    return true;
}

bool apply(QString &text, const QList<Edit> &edits)
{
    if (!fits(text.size(), edits))
        return false;
    for (const Edit &edit : edits)
        text.replace(edit.position, edit.removed, edit.inserted);
    return true;
}

quint32 digest(const QString &text, qsizetype from, qsizetype to)
{
    from = qBound<qsizetype>(0, from, text.size());
    to = qBound<qsizetype>(from, to, text.size());
    quint32 hash = 2166136261u;
    const QChar *units = text.constData();
    for (qsizetype at = from; at < to; ++at) {
        hash ^= units[at].unicode();
        hash *= 16777619u;
    }
    return hash;
}

void makeRoom(QString &text)
{
    // Typing adds a few characters a second; a paste may still grow it.
    const qsizetype room = qMax<qsizetype>(4096, text.size() / 16);
    if (!text.isDetached() || text.capacity() < text.size() + room / 2)
        text.reserve(text.size() + room);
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

} // namespace EditorText
