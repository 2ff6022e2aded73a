#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The chat service's settings as the agent window reads them and the settings
// window edits them. The key and the endpoint are protected values: the
// settings keys hold the Base64 text of their AES cipher bytes under the
// item's own password (EncryptionProvider); the model and the time-out are
// plain text.
namespace AgentSettings {

// Settings keys.
inline constexpr const char *keySetting = "AgentKey";
inline constexpr const char *endpointSetting = "AgentEndpoint";
inline constexpr const char *modelSetting = "AgentModel";
inline constexpr const char *timeoutSetting = "AgentTimeout";

// Protected items (the names of their password files).
inline constexpr const char *keyItem = "agentKey";
inline constexpr const char *endpointItem = "agentEndpoint";

// The model and the time-out used when none is stored.
inline constexpr const char *defaultModel = "gpt-4o";
inline constexpr qint64 defaultTimeoutSeconds = 60;

// The stored form of `text` for `item` ("agentKey" or "agentEndpoint"): the
// Base64 text, without line breaks, of its cipher bytes. An empty text is
// protected too. Throws RuntimeException when the item's password cannot be
// made or read; the message holds nothing of `text`.
QString protect(const QString &item, const QString &text);

// The text of a stored form made by protect for `item`. Throws
// RuntimeException when it is not Base64, the item has no password, or it
// does not decrypt under the item's password; the message holds nothing of
// the value.
QString reveal(const QString &item, const QString &stored);

// The seconds of a stored time-out: a positive whole number, else the default.
qint64 timeoutSeconds(const QString &stored);

// Reads a setting: (key, default) -> the stored text, or the default when the
// key is absent.
using Lookup = std::function<QString(const QString &key, const QString &defaultValue)>;

// What the agent window needs to talk to the service.
struct Service
{
    QString key;      // "" when none is stored or it cannot be read
    QString endpoint; // "" when none is stored or it cannot be read
    QString model;    // the stored model ("" stays ""), else defaultModel
    qint64 timeoutSeconds = defaultTimeoutSeconds;
    // Why a stored value could not be used, for the user. An endpoint that
    // cannot be read never falls back to another address: the key would go
    // to a host the user never chose.
    QStringList problems;
};

Service read(const Lookup &lookup);

} // namespace AgentSettings
