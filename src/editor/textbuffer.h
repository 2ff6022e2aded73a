#pragma once

#include "editor/editortext.h"

#include <QList>
#include <QObject>
#include <QString>

// The one buffer of a text: its owner (a document) reads and replaces it,
// the source editor bound to it applies the page's edits to it, and whoever
// shows or follows the text observes `edited`. Nobody else keeps a live copy:
// a view holds no text of its own, as Qt's QPlainTextEdit shows the
// QTextDocument it is given and KTextEditor's views show their document's.
// Offsets and lengths count UTF-16 units.
class TextBuffer : public QObject
{
    Q_OBJECT

public:
    explicit TextBuffer(QObject *parent = nullptr);

    // The text as it stands. A copy kept beyond the moment shares the
    // buffer's storage only until the buffer next looks, at the next turn of
    // the event loop: the buffer then takes storage of its own with room to
    // grow, so that an edit never copies a long text while the user types.
    QString text() const;
    qsizetype size() const { return m_text.size(); }
    // Whether the text is exactly `other` (no copy is handed out).
    bool holds(const QString &other) const { return m_text == other; }
    // EditorText::digest of the units in [from, to).
    quint32 digest(qsizetype from, qsizetype to) const { return EditorText::digest(m_text, from, to); }
    // The line `index` (from 0) between line feeds; "" outside the text.
    QString line(qsizetype index) const;

    // Replaces the whole text, as one edit from 0 over the whole old text;
    // nothing happens when the buffer holds `text` already.
    void setText(const QString &text);
    // Applies `edits` in order. Edits that do not fit the text change nothing
    // and answer false; no edits change nothing and answer true.
    bool apply(const QList<EditorText::Edit> &edits);

Q_SIGNALS:
    // The text changed: `edits`, applied in order to the text as it stood,
    // give text(). Raised once per setText or apply that changed it.
    void edited(const QList<EditorText::Edit> &edits);

private:
    void lookSoon() const;

    QString m_text;
    mutable bool m_lookPending = false;
    // The lines of the text, split when first asked for after a change.
    mutable QStringList m_lines;
    mutable bool m_linesStale = true;
};
