/*
 * Keeps the pinned files as a JSON array of paths in one settings value, the latest pinned first.
 * contains() and assigned() work on the list's text alone; the other functions connect them to the
 * settings. Queries go through a cached text that holds while the settings file's path, time and
 * size stay the same, and setPinned() drops it after writing. The cache is one static shared
 * without a lock, so calls must not overlap between threads.
 */
#include "document/pinnedfiles.h"

#include "platform/paths.h"
#include "platform/settingsprovider.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString key = QStringLiteral("pinnedFiles");

// The file an entry names, as a saved-info string resolves: an absolute
// path, cleaned; "" for anything else.
QString resolve(const QJsonValue &entry)
{
    const QString text = entry.toString();
    return QDir::isAbsolutePath(text) ? QDir::cleanPath(text) : QString();
}

// Entries that resolve to nothing are ruled out first, so a relative path or a non-text value
// matches no file.
bool names(const QJsonValue &entry, const QString &nativePath)
{
    const QString file = resolve(entry);
    return !file.isEmpty() && Paths::sameFile(file, QDir::cleanPath(nativePath));
}

// What the settings file held when the list was last read.
struct Cache
{
    QString settingsFile;
    QDateTime modified;
    qint64 size = -1;
    QString listText;
    bool valid = false;
};

Cache &cache()
{
    static Cache kept;
    return kept;
}

QString listText()
{
    SettingsProvider *settings = SettingsProvider::instance();
    const QFileInfo file(settings->path());
    Cache &kept = cache();
    // The text is reused only if all three marks agree; otherwise it is looked up and the marks
    // are taken anew.
    if (kept.valid && kept.settingsFile == file.filePath() && kept.modified == file.lastModified()
        && kept.size == file.size())
        return kept.listText;
    kept.listText = settings->Lookup(key, QStringLiteral("[]"));
    kept.settingsFile = file.filePath();
    kept.modified = file.lastModified();
    kept.size = file.size();
    // Without a settings file there is nothing to compare with, so the next call looks the value
    // up again.
    kept.valid = file.exists();
    return kept.listText;
}

} // namespace

namespace PinnedFiles {

bool contains(const QString &listText, const QString &nativePath)
{
    const QJsonArray entries = QJsonDocument::fromJson(listText.toUtf8()).array();
    return std::any_of(entries.begin(), entries.end(), [&](const QJsonValue &entry) { return names(entry, nativePath); });
}

QString assigned(const QString &listText, const QString &nativePath, bool pinned)
{
    QJsonArray entries = QJsonDocument::fromJson(listText.toUtf8()).array();
    // Runs backwards because removeAt() shifts the later entries down. Pinning A in [A, B, A]
    // removes both copies and gives [A, B]; unpinning it gives [B]. Entries that do not resolve
    // stay in the list.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (names(entries.at(i), nativePath))
            entries.removeAt(i);
    }
    if (pinned)
        entries.prepend(QDir::cleanPath(nativePath));
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

QStringList files()
{
    QStringList pinned;
    const QJsonArray entries = QJsonDocument::fromJson(listText().toUtf8()).array();
    for (const QJsonValue &entry : entries) {
        const QString file = resolve(entry);
        if (!file.isEmpty())
            pinned << file;
    }
    return pinned;
}

bool isPinned(const QString &nativePath)
{
    return !nativePath.isEmpty() && contains(listText(), nativePath);
}

void setPinned(const QString &nativePath, bool pinned)
{
    if (nativePath.isEmpty())
        return;
    SettingsProvider *settings = SettingsProvider::instance();
    // Starts from the settings' own value instead of the cached text, so the edit is not based on
    // an outdated list.
    settings->setValue(key, assigned(settings->Lookup(key, QStringLiteral("[]")), nativePath, pinned));
    // A write within the file clock's resolution could keep size and time.
    cache().valid = false;
}

} // namespace PinnedFiles
