#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

// The update feed "versions.json" and the rules for what the updater may
// fetch, as pure functions that tests and the fuzzer call directly.
//
// The feed is one JSON object with a member per application, named by its
// bundle identifier:
//     { "com.example.app": { "buildNumber": 40, "versionString": "1.2.0",
//       "notes": "https://…/notes.html",
//       "platforms": { "linux-x86-64": { "url": "https://…/app.deb",
//                                        "digest": "<32 hex digits of MD5>" } } } }
namespace UpdateFeed {

// The most of a feed that is read. A feed is a few kilobytes; a larger reply
// is not a feed, and is refused unread.
inline constexpr qint64 maximumBytes = 1024 * 1024;

// The platform keys an entry may be listed under for this build, the most
// specific first ("linux-x86-64", "linux-x86", "linux" on 64-bit x86 Linux).
QStringList platformKeys();
// The same for a system ("linux", "darwin", "windows") and a processor
// architecture as QSysInfo names them ("x86_64", "i386", "arm64").
QStringList platformKeys(const QString &system, const QString &architecture);

// Whether the updater may fetch `url`: HTTPS, or plain HTTP to a literal
// loopback address (a test server on 127.0.0.1). Nothing else: no other
// scheme, no address without a host.
bool isAllowedAddress(const QUrl &url);

// Whether `text` is an MD5 digest: 32 hexadecimal digits, either case.
bool isDigest(const QString &text);

// A newer build the feed offers for this platform.
struct Offer
{
    qint64 buildNumber = 0;
    QString versionString;
    // The release notes' page; empty when the feed names none the updater
    // may show.
    QUrl notes;
    QUrl download;
    QString digest;
};

enum class Outcome {
    Offer,     // a newer build this platform can install safely
    UpToDate,  // no newer build, none for this platform, or none with a download
    Refused,   // a newer build whose download cannot be checked: not HTTPS, or no MD5 digest
    Malformed, // not a feed: not JSON, or members of the wrong kind
};

struct Result
{
    Outcome outcome = Outcome::Malformed;
    Offer offer;      // with Outcome::Offer
    QString reason;   // why it is no offer, for the log
};

// What the feed `content` offers `bundleId`, whose running build is
// `runningBuild`, on a platform with `keys` (most specific first). An offer
// needs a build number greater than the running one, an entry for one of
// the keys (the first present counts), a download address the updater may
// fetch and an MD5 digest: an entry that cannot be checked is refused, not
// offered.
Result evaluate(const QByteArray &content, const QString &bundleId, qint64 runningBuild, const QStringList &keys);

} // namespace UpdateFeed
