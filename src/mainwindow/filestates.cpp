/*
 * Compares a file's present existence, length and modification time with a stored record, without
 * reading its bytes. changed() leaves an existing record alone, so it reports the same change at
 * each call until refresh(), clear() or ignore() deals with it.
 */
#include "mainwindow/filestates.h"

#include <QFileInfo>

FileStates::State FileStates::current(const QString &file)
{
    const QFileInfo info(file);
    State state;
    state.exists = info.exists();
    state.length = state.exists ? info.size() : 0;
    state.modified = state.exists ? info.lastModified() : QDateTime();
    return state;
}

void FileStates::add(const QString &file)
{
    if (!file.isEmpty() && !m_states.contains(file))
        m_states.insert(file, current(file));
}

void FileStates::refresh(const QString &file)
{
    // The new record replaces the old one whole, so an ignored version is forgotten too.
    if (!file.isEmpty())
        m_states.insert(file, current(file));
}

bool FileStates::changed(const QString &file)
{
    if (file.isEmpty())
        return false;
    const auto entry = m_states.constFind(file);
    if (entry == m_states.constEnd()) {
        add(file);
        return false;
    }
    const State now = current(file);
    // A missing file has no time: missing while the ignored version was
    // missing too is the same version.
    if (entry->ignored && *entry->ignored == now.modified)
        return false;
    return entry->exists != now.exists || entry->length != now.length || entry->modified != now.modified;
}

void FileStates::clear(const QString &file)
{
    m_states.remove(file);
}

void FileStates::ignore(const QString &file)
{
    if (file.isEmpty())
        return;
    // An older record stays in place here; only the ignored time is set, so a later rewrite is
    // still compared with that older record.
    add(file);
    m_states[file].ignored = current(file).modified;
}
