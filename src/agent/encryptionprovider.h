#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace FileReading {
struct Look;
}

// Keeps one short secret (the chat service's key or endpoint) out of the
// settings file in readable form. Each protected item has a random 16-byte
// password of its own, kept as Base64 text in a file named after the item in
// the hidden folder "." + bundle identifier of the user's home; values are
// encrypted with AES-128-CBC under that password. The folder is readable by
// the user only (0700), each password file too (0600), and a password file is
// written in one step, so a failed write never leaves half a password behind.
// The folder and the password files are looked at before they are used and
// never followed through a link: a link, a named pipe, a device or an entry of
// another user's standing there is refused with a message naming it, and
// nothing it leads to is read, narrowed or replaced.
//
// The provider takes and returns bytes: callers encode the cipher bytes for
// storage (AgentSettings does, for the settings keys). It keeps nothing but its
// two names; every call reads the password file again.
class EncryptionProvider
{
public:
    // Ensures the item has a password (a new random one only when its file is
    // absent). Throws RuntimeException "Application bundle ID or name is
    // malformed for EncryptionProvider" when either name is empty, and
    // RuntimeException naming the item and the reason when a password is
    // needed and cannot be written.
    EncryptionProvider(const QString &bundleId, const QString &name);

    QString bundleId() const { return m_bundleId; }
    QString name() const { return m_name; }

    // The cipher bytes of `data` under the item's password. Throws
    // RuntimeException when the item has no readable password.
    QByteArray encryptContent(const QByteArray &data) const;

    // The plain bytes of cipher bytes made by encryptContent for this item
    // (no bytes give no bytes). Throws RuntimeException when the item has no
    // readable password or the cipher rejects the data (made under another
    // password, or damaged). The message never holds any of the bytes.
    QByteArray decryptContent(const QByteArray &data) const;

    // Whether the item's password file is there (a regular file, not a link).
    bool Exists() const;

    // The item's 16 password bytes; nothing when the password file is absent
    // or cannot be read. Throws RuntimeException when the file holds something
    // other than the Base64 text of 16 bytes, or when it or its folder is a
    // link, a named pipe, a device or a socket, or another user's. Never
    // makes a password.
    std::optional<QByteArray> getPassword() const;

    // Writes a new random password when the item has none, or always with
    // `overwrite`. Throws RuntimeException naming the item and the reason when
    // the folder or the file cannot be made private or written, or is a link,
    // a named pipe, a device or a socket, or another user's; the old password,
    // if any, is then kept whole.
    void setPassword(bool overwrite);

    // The protected value folder, and the item's password file in it.
    QString folderPath() const;
    QString passwordPath() const;

private:
    void checkNames() const;
    // Throws RuntimeException naming the password file (the folder, with
    // `folder`) and the reason when `look` saw a link, a named pipe, a device,
    // a socket or an entry of another user's there.
    void refuseIfForeign(const FileReading::Look &look, bool folder) const;
    // The folder, made (0700) when missing and made private when it is not.
    QString privateFolder() const;
    QByteArray crypt(const QByteArray &data, bool encrypt) const;
    QByteArray requirePassword() const;

    QString m_bundleId;
    QString m_name;
};
