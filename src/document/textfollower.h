#pragma once

#include "editor/editortext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class TextBuffer;

// The one follower of a document's text: what is made from the text (the
// preview, the diff pane, the git status) follows the buffer's edits through
// it. The edits since the followers last had the text gather into one changed
// span, which they take a pause after the last edit, or at once when a
// command that reads what they make asks for it (flush): an export or a print
// right after a key holds that key. The pause is only when the work is done;
// what the followers take is always the text as it stands.
class TextFollower : public QObject
{
    Q_OBJECT

public:
    // What changed since the followers last had the text: the units
    // [start, start + removed) of that text gave way to `inserted`.
    struct Change
    {
        qsizetype start = 0;
        qsizetype removed = 0;
        QString inserted;
        // Neither that text nor the text now holds a carriage return.
        bool lineFeedsOnly = false;
    };

    // Follows `buffer`, `pauseMs` after the last edit.
    TextFollower(TextBuffer *buffer, int pauseMs, QObject *parent = nullptr);

    // Whether edits wait for the followers.
    bool isBehind() const { return m_behind; }
    // The followers have just taken the text as it stands (read from the
    // file): nothing waits.
    void caughtUp();
    // The followers take what waits now (follow); nothing when nothing waits.
    void flush();

Q_SIGNALS:
    // The followers are to take the text as it stands: `change` is what
    // changed since they last had it.
    void follow(const TextFollower::Change &change);

private:
    void bufferEdited(const QList<EditorText::Edit> &edits);

    TextBuffer *m_buffer;
    QTimer m_pause;
    bool m_behind = false;
    // The length of the text the followers last had, and of the text now.
    qsizetype m_followedLength = 0;
    qsizetype m_length = 0;
    // The changed span: the units before `m_start` and the last `m_tail`
    // units are those the followers had.
    qsizetype m_start = 0;
    qsizetype m_tail = 0;
    bool m_lineFeedsOnly = true;
};
