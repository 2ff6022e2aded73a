/*
 * Keeps the list as JSON text in the settings and reads it anew for each operation. stored()
 * parses the text, Files() filters out what cannot be used, and the changing methods pass a new
 * list to store(), which writes it and then emits Updated. Since UpdateRecents and RemoveRecent
 * start from the filtered list, an entry whose file is missing at that moment is dropped from the
 * settings for good.
 */
#include "app/recentfiles.h"

#include "platform/settingsprovider.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>

namespace {

const QString recentsKey = QStringLiteral("recents");

} // namespace

RecentFiles::RecentFiles(SettingsProvider *settings, std::function<QList<BookmarkedFolderItem>()> excludedFiles,
                         QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_excludedFiles(std::move(excludedFiles))
{
}

bool RecentFiles::isExcluded(const BookmarkedFolderItem &file) const
{
    // Calling an empty std::function would throw, so without a callback nothing is excluded.
    if (!m_excludedFiles)
        return false;
    for (const BookmarkedFolderItem &excluded : m_excludedFiles()) {
        if (file.sameFile(excluded))
            return true;
    }
    return false;
}

QList<BookmarkedFolderItem> RecentFiles::stored() const
{
    // Only a hand-edited file holds anything but an array of strings; whatever
    // else is there is passed over.
    const QJsonArray stored = QJsonDocument::fromJson(m_settings->Lookup(recentsKey, QStringLiteral("[]")).toUtf8()).array();
    QList<BookmarkedFolderItem> files;
    for (const QJsonValue &entry : stored)
        files << BookmarkedFolderItem::FromSaveInfo(entry.toString());
    return files;
}

// Searches stored() rather than Files(), so an excluded file found in the settings counts as held
// too.
bool RecentFiles::holds(const BookmarkedFolderItem &file) const
{
    const QList<BookmarkedFolderItem> files = stored();
    return std::any_of(files.cbegin(), files.cend(), [&file](const BookmarkedFolderItem &entry) {
        return !entry.isNull() && entry.sameFile(file);
    });
}

QList<BookmarkedFolderItem> RecentFiles::Files() const
{
    QList<BookmarkedFolderItem> files;
    for (const BookmarkedFolderItem &file : stored()) {
        if (file.isNull() || !file.exists() || isExcluded(file))
            continue;
        files << file;
    }
    return files;
}

void RecentFiles::UpdateRecents(const BookmarkedFolderItem &file)
{
    if (file.isNull() || isExcluded(file))
        return;
    const QList<BookmarkedFolderItem> current = Files();
    // From A, B, C, an update with B writes B, A, C: the loop skips the old B so that it is not
    // listed twice. With eleven other files listed, the last one falls off and the count stays
    // eleven.
    QStringList saveInfos{file.SaveInfo()};
    // Only the first ten current entries are kept, so that with the new one
    // the list never grows beyond eleven.
    for (qsizetype i = 0; i < current.size() && i < MaximumCount - 1; ++i) {
        if (!current.at(i).sameFile(file))
            saveInfos << current.at(i).SaveInfo();
    }
    store(saveInfos);
}

void RecentFiles::RemoveRecent(const BookmarkedFolderItem &file)
{
    QStringList saveInfos;
    for (const BookmarkedFolderItem &entry : Files()) {
        if (!entry.sameFile(file))
            saveInfos << entry.SaveInfo();
    }
    // Runs even when no entry matched, so Updated is raised and unusable entries are pruned in
    // that case too.
    store(saveInfos);
}

void RecentFiles::Clear()
{
    store({});
}

void RecentFiles::store(const QStringList &saveInfos)
{
    const QJsonArray array = QJsonArray::fromStringList(saveInfos);
    m_settings->setValue(recentsKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    Q_EMIT Updated();
}
