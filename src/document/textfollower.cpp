#include "document/textfollower.h"

#include "editor/textbuffer.h"

#include <algorithm>

TextFollower::TextFollower(TextBuffer *buffer, int pauseMs, QObject *parent)
    : QObject(parent)
    , m_buffer(buffer)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(pauseMs);
    connect(&m_pause, &QTimer::timeout, this, &TextFollower::flush);
    connect(buffer, &TextBuffer::edited, this, &TextFollower::bufferEdited);
    caughtUp();
}

void TextFollower::caughtUp()
{
    m_pause.stop();
    m_behind = false;
    m_followedLength = m_length = m_buffer->size();
    // Once for each text taken whole; an edit can only bring a carriage
    // return in with what it inserts.
    m_lineFeedsOnly = !m_buffer->text().contains(QLatin1Char('\r'));
}

void TextFollower::bufferEdited(const QList<EditorText::Edit> &edits)
{
    // Each edit widens the span to what it touched: before the span's start
    // and after its tail nothing changed.
    for (const EditorText::Edit &edit : edits) {
        const qsizetype tail = m_length - edit.position - edit.removed;
        m_start = m_behind ? std::min(m_start, edit.position) : edit.position;
        m_tail = m_behind ? std::min(m_tail, tail) : tail;
        m_behind = true;
        m_length += edit.inserted.size() - edit.removed;
        if (edit.inserted.contains(QLatin1Char('\r')))
            m_lineFeedsOnly = false;
    }
    if (m_behind)
        m_pause.start();
}

void TextFollower::flush()
{
    if (!m_behind)
        return;
    const QString text = m_buffer->text();
    // The span never cuts a character in two: what it holds reaches a page
    // as a valid string.
    if (m_start > 0 && text.at(m_start - 1).isHighSurrogate())
        --m_start;
    if (m_tail > 0 && text.at(text.size() - m_tail).isLowSurrogate())
        --m_tail;
    Change change;
    change.start = m_start;
    change.removed = m_followedLength - m_tail - m_start;
    change.inserted = text.mid(m_start, m_length - m_tail - m_start);
    change.lineFeedsOnly = m_lineFeedsOnly;
    m_pause.stop();
    m_behind = false;
    m_followedLength = m_length;
    Q_EMIT follow(change);
}
