#pragma once

#include "platform/paths.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The settings store: one JSON object of text values in "settings.json" inside
// the application-data folder. Every lookup and assignment sees the file as it
// is on disk: the file is read again whenever it changed (its modification
// time or size), so all readers see a change at once and an edit made from
// outside shows at the next call. It is written only when a value changes.
//
// Keys ignore letter case: Lookup("SHOWDIFFS", …) finds a stored "showDiffs",
// and assigning it replaces that member, which keeps its spelling; other
// spellings of the key that a hand edit left go with the assignment.
//
// The file is written atomically (a failed write leaves the old file whole)
// and readable by the user only, since it holds protected values.
//
// A file that cannot be read whole (cut short, not JSON, a member of another
// kind than text, a number or a Boolean, or one that cannot be opened) is
// never written over: it is moved aside, the members that could be read stay,
// and the damage waits in takeDamage() for someone to tell the user.
class SettingsProvider
{
public:
    // What was wrong with the settings file, and where its old content went.
    struct Damage
    {
        // Why the file could not be read, in the user's words.
        QString reason;
        // The file the unreadable settings were moved to; empty when they
        // could not be moved (a folder in the way, a folder not writable).
        QString keptAs;
    };

    // Locates "settings.json" in the application-data folder's child
    // `folderName` (created, readable by the user only, when missing) and
    // reads it once.
    explicit SettingsProvider(const QString &folderName);

    // The program's store, for the bundle identifier; made on first use.
    static SettingsProvider *instance();

    // Returns the member `key` as text, or `defaultValue` when it is absent.
    // Numbers and Booleans come back in their text form ("1", "True"). A
    // missing, unreadable or malformed file reads as empty; a member of
    // another kind counts as absent.
    // Throws RuntimeException "Settings file inaccessible" when the store has
    // no file location.
    QString Lookup(const QString &key, const QString &defaultValue) const;

    // Lookup read as a Boolean: "True" in any letter case, or "1", blanks
    // around either ignored, is true; any other text is false. `defaultValue`
    // when the member is absent. Every reader of a Boolean setting goes
    // through here, so that one stored text reads the same everywhere.
    bool LookupBoolean(const QString &key, bool defaultValue) const;

    // The member `key` as last read, without looking at the file; "" when
    // absent.
    QString Value(const QString &key) const;

    // Sets `key` to `value` (as a JSON string) and rewrites the file, indented
    // by two spaces, unless the member already holds that text. A failed write
    // is dropped silently: the value is then gone at the next read.
    void setValue(const QString &key, const QString &value);

    // The settings file's native path ("" when none could be made).
    QString path() const { return m_path; }

    // The JSON text the store writes for `content`: indented by two spaces.
    static QByteArray toText(const QJsonObject &content);

    // Reads the text of a settings file: the members that hold text, a
    // number or a Boolean. Of a text cut short or broken part-way, the
    // members before the break. `whole` becomes false when the text is not
    // such an object throughout; an empty text is a whole, empty object.
    static QJsonObject fromText(const QByteArray &text, bool *whole = nullptr);

    // The damage found since the last call, oldest first.
    QList<Damage> takeDamage();

    // Called each time damage is found, once it has been dealt with.
    void setDamageListener(std::function<void()> listener);

private:
    void read() const;
    void write() const;
    void setAside(const QJsonObject &readable, const QString &reason) const;
    void noteDamage(const QString &reason, const QString &keptAs) const;

    mutable QJsonObject m_content;
    // What the file looked like when it was last read or written; unset
    // until the first read, and after a failed write.
    mutable std::optional<Paths::FileStamp> m_stamp;
    // A damaged file that could not be moved aside is not written over.
    mutable bool m_keepOff = false;
    mutable QList<Damage> m_damage;
    std::function<void()> m_damageListener;
    QString m_path;
};
