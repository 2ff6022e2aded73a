#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The search field's history, newest entry first, and the inline completion
// drawn from it. Entries are kept as given (no trimming, no duplicate test),
// without a size limit.
class SearchHistory
{
public:
    // Puts `value` first.
    void add(const QString &value);

    // Puts each value first in turn, so the last one given ends up first.
    void add(const QStringList &values);

    // Removes every entry equal to `value`, ignoring letter case (a search
    // ignores it too, so two such entries are one search).
    void remove(const QString &value);

    void clear() { m_entries.clear(); }

    const QStringList &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // The text form: the entries, newest first, joined with "," (nothing
    // escaped, so an entry holding a comma comes back as two).
    QString text() const;

    // Adds each piece of `text` split at "," and trimmed, in text order, on
    // top of the entries already there. An empty text adds nothing.
    void addText(const QString &text);

    // The newest entry that starts with `typed` ignoring letter case; empty
    // when there is none or `typed` is empty.
    QString findValue(const QString &typed) const;

    // What completion puts into the text field: the whole entry, with the
    // part after the caret selected.
    struct Completion
    {
        QString text;
        int selectionStart = 0;
        int selectionLength = 0;
    };

    // The completion after a change of the field's text to `typed` with the
    // caret at `caret`, or none: there is none after Backspace (key code 8),
    // with completion off, for an empty text or when no entry matches.
    std::optional<Completion> complete(const QString &typed, int caret, int lastKey, bool autocomplete) const;

private:
    QStringList m_entries;
};
