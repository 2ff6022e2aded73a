#include "windows/updatefeed.h"

#include <QtTest>

namespace {

const QString bundle = QStringLiteral("com.korvantivuduravuzozezo.marvolin");
const QStringList linuxKeys{QStringLiteral("linux-x86-64"), QStringLiteral("linux-x86"), QStringLiteral("linux")};
const QByteArray digest = "0123456789abcdefABCDEF0123456789";

// A feed whose entry for the program holds `entry` (JSON members).
QByteArray feedWith(const QByteArray &entry)
{
    return "{\"com.other.app\": {\"buildNumber\": 99}, \"com.korvantivuduravuzozezo.marvolin\": {" + entry + "}}";
}

QByteArray platform(const QByteArray &key, const QByteArray &url = "https://example.com/dl/marvolin.deb",
                    const QByteArray &hash = digest)
{
    return "\"" + key + "\": {\"url\": \"" + url + "\", \"digest\": \"" + hash + "\"}";
}

} // namespace

class TestUpdateFeed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the feed offers build 39 on 64-bit x86 Linux.
    void evaluate_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("outcome"); // UpdateFeed::Outcome
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("notes");

        const int offer = int(UpdateFeed::Outcome::Offer);
        const int upToDate = int(UpdateFeed::Outcome::UpToDate);
        const int refused = int(UpdateFeed::Outcome::Refused);
        const int malformed = int(UpdateFeed::Outcome::Malformed);
        const QByteArray linux = "\"platforms\": {" + platform("linux") + "}";

        QTest::newRow("newer build") << feedWith("\"buildNumber\": 40, \"versionString\": \"1.2.0\", \"notes\": \"https://example.com/notes\", " + linux)
                                     << offer << "1.2.0" << "https://example.com/dl/marvolin.deb" << "https://example.com/notes";
        QTest::newRow("no versionString: the build number") << feedWith("\"buildNumber\": 40, " + linux) << offer << "40"
                                                             << "https://example.com/dl/marvolin.deb" << "";
        QTest::newRow("build number as text") << feedWith("\"buildNumber\": \"41\", " + linux) << offer << "41"
                                              << "https://example.com/dl/marvolin.deb" << "";
        QTest::newRow("the most specific key wins")
            << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux") + ", " + platform("linux-x86-64", "https://example.com/64.deb")
                        + ", " + platform("mac-x86-64", "https://example.com/mac.dmg") + "}")
            << offer << "40" << "https://example.com/64.deb" << "";
        QTest::newRow("notes not on HTTPS are left out")
            << feedWith("\"buildNumber\": 40, \"notes\": \"http://example.com/notes\", " + linux) << offer << "40"
            << "https://example.com/dl/marvolin.deb" << "";
        QTest::newRow("a loopback test server") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux", "http://127.0.0.1:8080/a.deb") + "}")
                                                << offer << "40" << "http://127.0.0.1:8080/a.deb" << "";

        QTest::newRow("same build") << feedWith("\"buildNumber\": 39, " + linux) << upToDate << "" << "" << "";
        QTest::newRow("older build") << feedWith("\"buildNumber\": 12, " + linux) << upToDate << "" << "" << "";
        QTest::newRow("no buildNumber") << feedWith(linux) << upToDate << "" << "" << "";
        QTest::newRow("no entry for the program") << QByteArray("{\"com.other.app\": {\"buildNumber\": 99}}") << upToDate << "" << "" << "";
        QTest::newRow("only other platforms") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("mac") + ", " + platform("windows") + "}")
                                              << upToDate << "" << "" << "";
        QTest::newRow("empty url") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux", "") + "}") << upToDate << "" << "" << "";
        QTest::newRow("download over plain HTTP") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux", "http://example.com/a.deb") + "}")
                                                  << refused << "" << "" << "";
        QTest::newRow("download from another scheme") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux", "file:///tmp/a.deb") + "}")
                                                      << refused << "" << "" << "";
        QTest::newRow("no digest") << feedWith("\"buildNumber\": 40, \"platforms\": {\"linux\": {\"url\": \"https://example.com/a.deb\"}}")
                                   << refused << "" << "" << "";
        QTest::newRow("a digest that is no MD5") << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux", "https://example.com/a.deb", "abc") + "}")
                                                 << refused << "" << "" << "";

        QTest::newRow("not JSON") << QByteArray("<html>Service Unavailable</html>") << malformed << "" << "" << "";
        QTest::newRow("cut off") << feedWith("\"buildNumber\": 40").left(40) << malformed << "" << "" << "";
        QTest::newRow("an array") << QByteArray("[1, 2]") << malformed << "" << "" << "";
        QTest::newRow("entry not an object") << QByteArray("{\"com.korvantivuduravuzozezo.marvolin\": \"40\"}") << malformed << "" << "" << "";
        QTest::newRow("buildNumber not a number") << feedWith("\"buildNumber\": [40], " + linux) << malformed << "" << "" << "";
        QTest::newRow("no platforms") << feedWith("\"buildNumber\": 40") << malformed << "" << "" << "";
        QTest::newRow("platforms not an object") << feedWith("\"buildNumber\": 40, \"platforms\": [1]") << malformed << "" << "" << "";
        QTest::newRow("a platform entry not an object")
            << feedWith("\"buildNumber\": 40, \"platforms\": {" + platform("linux-x86-64") + ", \"linux\": \"x\"}") << malformed << "" << "" << "";
        QTest::newRow("url not text") << feedWith("\"buildNumber\": 40, \"platforms\": {\"linux\": {\"url\": {}, \"digest\": \"" + digest + "\"}}")
                                      << malformed << "" << "" << "";
    }

    void evaluate()
    {
        QFETCH(QByteArray, feed);
        QFETCH(int, outcome);
        QFETCH(QString, version);
        QFETCH(QString, download);
        QFETCH(QString, notes);
        const UpdateFeed::Result result = UpdateFeed::evaluate(feed, bundle, 39, linuxKeys);
        QCOMPARE(int(result.outcome), outcome);
        if (result.outcome != UpdateFeed::Outcome::Offer) {
            QVERIFY(!result.reason.isEmpty());
            return;
        }
        QCOMPARE(result.offer.versionString, version);
        QCOMPARE(result.offer.download.toString(), download);
        QCOMPARE(result.offer.notes.toString(), notes);
        QCOMPARE(result.offer.digest, QString::fromLatin1(digest));
    }

    void platformKeys_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("64-bit x86 Linux") << "linux" << "x86_64" << linuxKeys;
        QTest::newRow("32-bit x86 Linux") << "linux" << "i386" << QStringList{"linux-x86", "linux"};
        QTest::newRow("ARM Linux takes no x86 build") << "linux" << "arm64" << QStringList{"linux-arm64", "linux"};
        QTest::newRow("another processor") << "linux" << "riscv64" << QStringList{"linux"};
        QTest::newRow("64-bit x86 macOS") << "darwin" << "x86_64" << QStringList{"mac-x86-64", "mac-x86", "mac"};
    }

    void platformKeys()
    {
        QFETCH(QString, system);
        QFETCH(QString, architecture);
        QFETCH(QStringList, keys);
        QCOMPARE(UpdateFeed::platformKeys(system, architecture), keys);
    }

    void allowedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://updates.example.com/updater/versions.json" << true;
        QTest::newRow("loopback http") << "http://127.0.0.1:4567/updater/versions.json" << true;
        QTest::newRow("IPv6 loopback http") << "http://[::1]:4567/x" << true;
        QTest::newRow("plain http") << "http://updates.example.com/updater/versions.json" << false;
        QTest::newRow("a name for loopback") << "http://localhost:4567/x" << false;
        QTest::newRow("a name that starts like loopback") << "http://127.0.0.1.example.com/x" << false;
        QTest::newRow("credentials") << "https://user:secret@example.com/x" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("empty") << "" << false;
    }

    void allowedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateFeed::isAllowedAddress(QUrl(address)), allowed);
    }
};

QTEST_GUILESS_MAIN(TestUpdateFeed)
#include "tst_updatefeed.moc"
