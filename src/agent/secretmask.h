#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Hides the chat service's secrets in text that came from a server, before it
// is shown or logged. A server may echo what it was sent ("Incorrect API key
// provided: Bearer sk-…") or the address it was asked at, credentials and all;
// none of that reaches the screen in the clear.
//
// Masked: the key wherever it stands ("sk-…1234" for a long key of the usual
// form, "[key]" for any other), anything else shaped like such a key, and the
// endpoint's credentials: the user and password of its address and the values
// of query items named like a key, token, secret, password or signature.
class SecretMask
{
public:
    // Masks only what is shaped like a key.
    SecretMask() = default;
    SecretMask(const QString &key, const QString &endpoint);

    QString apply(const QString &text) const;

    // How `key` is shown in place of itself.
    static QString maskedKey(const QString &key);

private:
    void add(const QString &secret, const QString &shownAs);

    // Each secret and what stands for it, the longest first, so that a
    // secret holding another is replaced whole.
    QList<QPair<QString, QString>> m_secrets;
};
