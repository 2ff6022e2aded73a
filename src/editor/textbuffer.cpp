#include "editor/textbuffer.h"

#include <QTimer>

TextBuffer::TextBuffer(QObject *parent)
    : QObject(parent)
{
}

QString TextBuffer::text() const
{
    lookSoon();
    return m_text;
}

void TextBuffer::lookSoon() const
{
    if (m_lookPending)
        return;
    m_lookPending = true;
    // A copy taken now is either gone by the next turn or kept (a pane's, the
    // version saved): then the storage is the copy's, and the buffer's edits
    // go on in storage of its own. The text's value is untouched.
    QTimer::singleShot(0, this, [this]() {
        m_lookPending = false;
        EditorText::makeRoom(const_cast<QString &>(m_text));
    });
}

QString TextBuffer::line(qsizetype index) const
{
    if (m_linesStale) {
        m_lines = m_text.split(QLatin1Char('\n'));
        m_linesStale = false;
    }
    return index >= 0 && index < m_lines.size() ? m_lines.at(index) : QString();
}

void TextBuffer::setText(const QString &text)
{
    if (text == m_text)
        return;
    const qsizetype replaced = m_text.size();
    m_text = text;
    m_linesStale = true;
    // The storage is the caller's too.
    lookSoon();
    Q_EMIT edited({{0, replaced, text}});
}

bool TextBuffer::apply(const QList<EditorText::Edit> &edits)
{
    if (!EditorText::apply(m_text, edits))
        return false;
    if (edits.isEmpty())
        return true;
    m_linesStale = true;
    Q_EMIT edited(edits);
    return true;
}
