#pragma once

#include "app/bookmarkedfolderitem.h"

#include <QList>
#include <QObject>
#include <functional>

class SettingsProvider;

// The recently opened or saved files, newest first, kept in the settings key
// "recents" as a JSON array of saved-info strings (at most 11). Nothing is
// cached: every call starts from the stored text.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaximumCount = 11;

    // `excludedFiles` names files the list never offers (the program's own
    // Home document and its template); it is asked on every call.
    RecentFiles(SettingsProvider *settings, std::function<QList<BookmarkedFolderItem>()> excludedFiles,
                QObject *parent = nullptr);

    // The stored entries that can still be used, in stored order: entries
    // that name no existing file, or an excluded file, are left out.
    QList<BookmarkedFolderItem> Files() const;

    // Whether the stored list names `file`, whether it still exists or not.
    bool holds(const BookmarkedFolderItem &file) const;

    // Puts `file` first (removing its older entry), keeps the first ten other
    // current entries, stores the list and raises Updated. An excluded file
    // or a null item changes nothing and raises nothing.
    void UpdateRecents(const BookmarkedFolderItem &file);

    // Stores the list without `file` and raises Updated.
    void RemoveRecent(const BookmarkedFolderItem &file);

    // Empties the list and raises Updated.
    void Clear();

Q_SIGNALS:
    // After every change, once the new list is stored.
    void Updated();

private:
    bool isExcluded(const BookmarkedFolderItem &file) const;
    // Every stored entry, as it reads (null where it does not).
    QList<BookmarkedFolderItem> stored() const;
    void store(const QStringList &saveInfos);

    SettingsProvider *m_settings;
    std::function<QList<BookmarkedFolderItem>()> m_excludedFiles;
};
