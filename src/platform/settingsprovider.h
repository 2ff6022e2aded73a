#pragma once

#include <QJsonObject>
#include <QString>

// The settings store: one JSON object of text values in "settings.json" inside
// the application-data folder. Nothing is cached: every lookup reads the file
// again and every assignment reads it, changes one member and writes the whole
// file back, so all readers see a change at once and an edit made from outside
// shows at the next call.
//
// The file is written atomically (a failed write leaves the old file whole)
// and readable by the user only, since it holds protected values.
class SettingsProvider
{
public:
    // Locates "settings.json" in the application-data folder's child
    // `folderName` (created, readable by the user only, when missing) and
    // reads it once.
    explicit SettingsProvider(const QString &folderName);

    // The program's store, for the bundle identifier; made on first use.
    static SettingsProvider *instance();

    // Reads the file again and returns the member `key` as text, or
    // `defaultValue` when it is absent (or null). Numbers and Booleans come
    // back in their text form ("1", "True"); arrays and objects as compact
    // JSON. A missing, unreadable or malformed file reads as empty.
    // Throws RuntimeException "Settings file inaccessible" when the store has
    // no file location.
    QString Lookup(const QString &key, const QString &defaultValue) const;

    // Lookup read as a Boolean: "True" in any letter case, or "1", is true;
    // any other text is false. `defaultValue` when the member is absent.
    bool LookupBoolean(const QString &key, bool defaultValue) const;

    // The member `key` as last read, without reading the file; "" when absent.
    QString Value(const QString &key) const;

    // Reads the file again, sets `key` to `value` (as a JSON string) and
    // rewrites the file, indented by two spaces. A failed write is dropped
    // silently: the value is then gone at the next read.
    void setValue(const QString &key, const QString &value);

    // The settings file's native path ("" when none could be made).
    QString path() const { return m_path; }

    // The JSON text the store writes for `content`: indented by two spaces.
    static QByteArray toText(const QJsonObject &content);

private:
    void read() const;
    void write() const;

    mutable QJsonObject m_content;
    QString m_path;
};
