/*
 * Turns the raw bytes of a feed into one decision, an offer or the reason there is none, without
 * touching the network or the interface. Control falls through evaluate as a chain of checks, and
 * the first that fails returns at once, so their order decides which outcome a feed with several
 * problems gets. Small helpers read loosely typed members, and the address and digest rules guard
 * the last step before an offer is filled in. Nothing is kept between calls except one compiled
 * pattern.
 */
#include "windows/updatefeed.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSysInfo>

#include <optional>

namespace UpdateFeed {
namespace {

Result malformed(const QString &reason)
{
    Result result;
    result.outcome = Outcome::Malformed;
    result.reason = reason;
    return result;
}

Result upToDate(const QString &reason)
{
    Result result;
    result.outcome = Outcome::UpToDate;
    result.reason = reason;
    return result;
}

Result refused(const QString &reason)
{
    Result result;
    result.outcome = Outcome::Refused;
    result.reason = reason;
    return result;
}

// A text member: absent gives `absent`; a string or a number its text;
// anything else nothing.
std::optional<QString> text(const QJsonObject &object, const QString &key, const QString &absent = QString())
{
    // A missing key reads as undefined; an explicit null counts as absent too, so both give the
    // fallback. An empty string is present and stays empty.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return absent;
    if (value.isString())
        return value.toString();
    // Fifteen significant digits give a decimal back without binary noise: 1.2 becomes "1.2" and
    // 40 becomes "40".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return std::nullopt;
}

// A whole number given as a number or as decimal text.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The bound lies just under 2^53 (about 9.007e15), up to which a double holds each whole
        // number exactly, and well inside qint64, so the cast cannot overflow.
        if (number >= -9.0e15 && number <= 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        // " 40 " gives 40. Empty text, "40a" or a number too large for qint64 clears ok and falls
        // through to no value.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

} // namespace

QStringList platformKeys()
{
#if defined(Q_OS_MACOS)
    const QString system = QStringLiteral("darwin");
#elif defined(Q_OS_WIN)
    const QString system = QStringLiteral("windows");
#else
    const QString system = QStringLiteral("linux");
#endif
    // This names the processor the program was compiled for, not the one it runs on.
    return platformKeys(system, QSysInfo::buildCpuArchitecture());
}

// Feed keys say "mac" where the system is "darwin"; other names pass unchanged. So darwin with
// arm64 gives "mac-arm64", "mac", and windows with i386 gives "windows-x86", "windows".
QStringList platformKeys(const QString &system, const QString &architecture)
{
    const QString prefix = system == QLatin1String("darwin") ? QStringLiteral("mac") : system;
    // An installer for another processor would not run: only the keys this
    // build's processor can use, the most specific first.
    if (architecture == QLatin1String("x86_64"))
        return {prefix + QStringLiteral("-x86-64"), prefix + QStringLiteral("-x86"), prefix};
    if (architecture == QLatin1String("i386"))
        return {prefix + QStringLiteral("-x86"), prefix};
    if (architecture == QLatin1String("arm64"))
        return {prefix + QStringLiteral("-arm64"), prefix};
    // An architecture not listed above can match only the key that names no processor.
    return {prefix};
}

bool isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

bool isDigest(const QString &text)
{
    static const QRegularExpression md5(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return md5.match(text).hasMatch();
}

// With build 39 running and an entry of build 40 under "linux-x86-64", the keys "linux-x86-64",
// "linux-x86", "linux" pick that entry; with build 40 running, the same feed stops at the build
// comparison.
Result evaluate(const QByteArray &content, const QString &bundleId, qint64 runningBuild, const QStringList &keys)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return malformed(QStringLiteral("the feed is not a JSON object"));
    const QJsonValue member = document.object().value(bundleId);
    if (member.isUndefined())
        return upToDate(QStringLiteral("the feed lists no entry for %1").arg(bundleId));
    if (!member.isObject())
        return malformed(QStringLiteral("the entry is not an object"));
    const QJsonObject entry = member.toObject();

    const QJsonValue buildValue = entry.value(QLatin1String("buildNumber"));
    // A missing build number stands for the running one, which the comparison below turns into "up
    // to date". A null is not missing: it fails as no whole number.
    const std::optional<qint64> build = buildValue.isUndefined() ? std::optional<qint64>(runningBuild) : wholeNumber(buildValue);
    if (!build)
        return malformed(QStringLiteral("\"buildNumber\" is not a whole number"));
    // Decided before the other members are read, so a mistake in an entry that is not newer does
    // not make the feed malformed.
    if (*build <= runningBuild)
        return upToDate(QStringLiteral("build %1 is not newer than %2").arg(*build).arg(runningBuild));

    const std::optional<QString> version = text(entry, QStringLiteral("versionString"), QString::number(*build));
    const std::optional<QString> notes = text(entry, QStringLiteral("notes"));
    if (!version || !notes)
        return malformed(QStringLiteral("\"versionString\" or \"notes\" is not text"));
    const QJsonValue platformsValue = entry.value(QLatin1String("platforms"));
    if (!platformsValue.isObject())
        return malformed(QStringLiteral("\"platforms\" is missing or not an object"));
    const QJsonObject platforms = platformsValue.toObject();

    // Every key is looked at: an entry of the wrong kind spoils the feed
    // even when a more specific one is there.
    std::optional<QJsonObject> chosen;
    for (const QString &key : keys) {
        const QJsonValue value = platforms.value(key);
        if (value.isUndefined())
            continue;
        if (!value.isObject())
            return malformed(QStringLiteral("\"%1\" is not an object").arg(key));
        // Only the first key found is kept, which is the most specific because of the order of
        // `keys`.
        if (!chosen)
            chosen = value.toObject();
    }
    if (!chosen)
        return upToDate(QStringLiteral("no download for %1").arg(keys.join(QLatin1String(", "))));

    const std::optional<QString> address = text(*chosen, QStringLiteral("url"));
    const std::optional<QString> digest = text(*chosen, QStringLiteral("digest"));
    if (!address || !digest)
        return malformed(QStringLiteral("\"url\" or \"digest\" is not text"));
    if (address->isEmpty())
        return upToDate(QStringLiteral("the download has no address"));
    const QUrl download(*address, QUrl::StrictMode);
    if (!isAllowedAddress(download))
        return refused(QStringLiteral("the download's address is not HTTPS"));
    if (!isDigest(digest->trimmed()))
        return refused(QStringLiteral("the download has no MD5 digest to check it against"));

    Result result;
    result.outcome = Outcome::Offer;
    result.offer.buildNumber = *build;
    result.offer.versionString = *version;
    const QUrl notesAddress(*notes, QUrl::StrictMode);
    // Notes are optional: an address that is not allowed leaves the field empty and does not cost
    // the user the offer.
    if (!notes->isEmpty() && isAllowedAddress(notesAddress))
        result.offer.notes = notesAddress;
    result.offer.download = download;
    result.offer.digest = digest->trimmed();
    return result;
}

} // namespace UpdateFeed
