#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The file-change watch's memory: what each open file looked like when it was
// recorded, and which outside version the user chose to keep ignoring. A file
// counts as changed when it appeared, disappeared, or its length or
// modification time differs from the record (an outside rewrite that keeps
// the length is a change too).
class FileStates
{
public:
    // Records the file as it is now, unless it is recorded already.
    void add(const QString &file);
    // Whether the file changed since it was recorded. The first sight of a
    // file records it and is no change; a file whose modification time is the
    // one the user chose to ignore is no change either.
    bool changed(const QString &file);
    // Forgets the file; the next sight records it afresh.
    void clear(const QString &file);
    // Records the file as it is now, replacing an earlier record.
    void refresh(const QString &file);
    // Ignores the file's present version: no change while its modification
    // time stays what it is now.
    void ignore(const QString &file);
    bool contains(const QString &file) const { return m_states.contains(file); }

private:
    struct State
    {
        bool exists = false;
        qint64 length = 0;
        QDateTime modified;
        std::optional<QDateTime> ignored;
    };
    static State current(const QString &file);

    QHash<QString, State> m_states;
};
