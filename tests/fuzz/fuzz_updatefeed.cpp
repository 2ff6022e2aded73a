// The update feed as any bytes, cut at the first NUL: the feed, then the
// running build's number (39 when absent). Evaluating never fails; anything
// but an offer says why; a text that is no JSON object is malformed; and an
// offer is a newer build with a download the updater may fetch (HTTPS, or
// plain HTTP to a loopback address, with no user in it), an MD5 digest to
// check it against, and release notes only where the updater may show them.
// An offer for one running build is the same offer for any older build, and
// none for the offered build itself.
#include "fuzztarget.h"

#include "windows/updatefeed.h"

#include <QHostAddress>
#include <QJsonDocument>

namespace {

const QString bundle = QStringLiteral("com.korvantivuduravuzozezo.marvolin");
const QStringList keys{QStringLiteral("linux-x86-64"), QStringLiteral("linux-x86"), QStringLiteral("linux")};

bool fetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userName().isEmpty() || !url.password().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
           || (url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback());
}

bool isMd5(const QString &digest)
{
    if (digest.size() != 32)
        return false;
    for (const QChar c : digest) {
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    }
    return true;
}

bool sameOffer(const UpdateFeed::Result &a, const UpdateFeed::Result &b)
{
    return a.outcome == b.outcome && a.offer.buildNumber == b.offer.buildNumber
           && a.offer.versionString == b.offer.versionString && a.offer.notes == b.offer.notes
           && a.offer.download == b.offer.download && a.offer.digest == b.offer.digest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype cut = input.indexOf('\0');
    const QByteArray feed = cut < 0 ? input : input.left(cut);
    qint64 running = 39;
    if (cut >= 0) {
        bool ok = false;
        const qint64 chosen = input.mid(cut + 1).trimmed().toLongLong(&ok);
        if (ok)
            running = chosen;
    }

    const UpdateFeed::Result result = UpdateFeed::evaluate(feed, bundle, running, keys);
    if (!QJsonDocument::fromJson(feed).isObject())
        FUZZ_CHECK(result.outcome == UpdateFeed::Outcome::Malformed);
    if (result.outcome != UpdateFeed::Outcome::Offer) {
        FUZZ_CHECK(!result.reason.isEmpty());
        return 0;
    }
    const UpdateFeed::Offer &offer = result.offer;
    FUZZ_CHECK(offer.buildNumber > running);
    FUZZ_CHECK(fetchable(offer.download));
    FUZZ_CHECK(isMd5(offer.digest));
    FUZZ_CHECK(offer.notes.isEmpty() || fetchable(offer.notes));

    FUZZ_CHECK(sameOffer(UpdateFeed::evaluate(feed, bundle, offer.buildNumber - 1, keys), result));
    FUZZ_CHECK(UpdateFeed::evaluate(feed, bundle, offer.buildNumber, keys).outcome == UpdateFeed::Outcome::UpToDate);
    return 0;
}
