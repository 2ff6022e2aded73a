/*
 * Turns settings texts into what a request to the chat service needs, and protected values into
 * their stored form and back. protect and reveal undo each other only when both get the same item,
 * since the item selects the password. read fetches each setting through the caller's lookup and
 * collects decryption failures in Service::problems instead of passing them on, so one damaged
 * value leaves the others usable.
 */
#include "agent/agentsettings.h"

#include "agent/encryptionprovider.h"
#include "platform/identity.h"
#include "platform/runtimeexception.h"

#include <QStringDecoder>

namespace AgentSettings {

QString protect(const QString &item, const QString &text)
{
    const EncryptionProvider provider(Identity::bundleIdentifier(), item);
    return QString::fromLatin1(provider.encryptContent(text.toUtf8()).toBase64());
}

QString reveal(const QString &item, const QString &stored)
{
    // White space around the value is dropped first, because decoding here aborts on a character
    // outside Base64 instead of skipping it.
    const auto cipher = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!cipher)
        throw RuntimeException(QStringLiteral("The stored value of \"%1\" is damaged.").arg(item));
    const EncryptionProvider provider(Identity::bundleIdentifier(), item);
    // CBC padding alone lets about one wrong password in 256 through, and
    // what comes out is then noise: text we stored is always UTF-8, noise
    // almost never is.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless also makes a UTF-8 sequence cut off at the end count as an error, instead of
    // waiting for more bytes.
    const QString text = decoder.decode(provider.decryptContent(cipher.decoded));
    if (decoder.hasError())
        throw RuntimeException(QStringLiteral("The protected value \"%1\" cannot be decrypted.").arg(item));
    return text;
}

qint64 timeoutSeconds(const QString &stored)
{
    bool ok = false;
    const qint64 seconds = stored.trimmed().toLongLong(&ok);
    // ok is false for empty, fractional or overflowing text, so "90" gives 90 while "", "0", "-5"
    // and "1.5" give 60.
    return ok && seconds > 0 ? seconds : defaultTimeoutSeconds;
}

Service read(const Lookup &lookup)
{
    Service service;
    const QString key = lookup(QLatin1String(keySetting), QString());
    // A blank stored value counts as none and adds no problem.
    if (!key.trimmed().isEmpty()) {
        try {
            service.key = reveal(QLatin1String(keyItem), key);
        } catch (const RuntimeException &error) {
            // Requests then go without a key; the user learns why the service refuses them.
            service.problems << QStringLiteral("The API key stored in Settings cannot be used: %1").arg(error.message());
        }
    }
    const QString endpoint = lookup(QLatin1String(endpointSetting), QString());
    if (!endpoint.trimmed().isEmpty()) {
        try {
            service.endpoint = reveal(QLatin1String(endpointItem), endpoint);
        } catch (const RuntimeException &error) {
            service.problems << QStringLiteral("The chat service address stored in Settings cannot be used: %1 "
                                               "Nothing is sent until it is entered again in Settings.")
                                    .arg(error.message());
        }
    }
    service.model = lookup(QLatin1String(modelSetting), QLatin1String(defaultModel));
    service.timeoutSeconds = timeoutSeconds(lookup(QLatin1String(timeoutSetting), QString::number(defaultTimeoutSeconds)));
    return service;
}

} // namespace AgentSettings
