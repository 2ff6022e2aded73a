#include "windows/updatedownload.h"

#include "testenvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

class TestUpdateDownload : public QObject
{
    Q_OBJECT

private:
    QString folder(const QString &name) const
    {
        const QString path = QDir(TestEnvironment::home()).filePath(name);
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    // The name comes from the last segment of the address's path and can
    // name no folder and no hidden file.
    void fileName_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://example.com/dl/Marvolin-1.2.0.deb?token=1#x" << "Marvolin-1.2.0.deb";
        QTest::newRow("encoded blank") << "https://example.com/dl/Marvolin%201.2.deb" << "Marvolin 1.2.deb";
        QTest::newRow("encoded slashes") << "https://example.com/dl/..%2F..%2F.config%2Fautostart.desktop" << "autostart.desktop";
        QTest::newRow("encoded backslashes") << "https://example.com/dl/..%5C..%5Cevil.exe" << "evil.exe";
        QTest::newRow("leading dots") << "https://example.com/dl/.bashrc" << "bashrc";
        QTest::newRow("only dots") << "https://example.com/dl/.." << "update";
        QTest::newRow("control characters") << "https://example.com/dl/a%0A%00b.deb" << "ab.deb";
        QTest::newRow("ends in a slash") << "https://example.com/dl/" << "update";
        QTest::newRow("no path") << "https://example.com" << "update";
    }

    void fileName()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(UpdateDownload::fileName(QUrl(address)), name);
    }

    // A name that is taken, by a file or by a link that leads nowhere, is
    // never written through: the file goes beside it.
    void neverReplacesAFile()
    {
        const QString target = folder(QStringLiteral("target"));
        const QString part = TestEnvironment::writeFile(QDir(target).filePath(QStringLiteral(".part1")), "new");
        TestEnvironment::writeFile(QDir(target).filePath(QStringLiteral("marvolin.deb")), "mine");
        QVERIFY(QFile::link(QDir(target).filePath(QStringLiteral("nowhere")), QDir(target).filePath(QStringLiteral("marvolin (1).deb"))));

        QCOMPARE(UpdateDownload::freeName(target, QStringLiteral("fresh.deb")), QStringLiteral("fresh.deb"));
        const QString moved = UpdateDownload::moveIntoPlace(part, target, QStringLiteral("marvolin.deb"));
        QCOMPARE(moved, QDir(target).filePath(QStringLiteral("marvolin (2).deb")));
        QFile mine(QDir(target).filePath(QStringLiteral("marvolin.deb")));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("mine"));
        QVERIFY(!QFile::exists(QDir(target).filePath(QStringLiteral("nowhere"))));
        QVERIFY(!QFile::exists(part));
        QCOMPARE(UpdateDownload::freeName(target, QStringLiteral("README")), QStringLiteral("README"));
    }

    // The digest reads a chunk at a time and reports after each; a file that
    // cannot be read gives no digest.
    void md5InChunks()
    {
        QByteArray content(2500000, 'x');
        content[1234567] = 'y';
        const QString path = TestEnvironment::writeFile(QDir(folder(QStringLiteral("md5"))).filePath(QStringLiteral("big.bin")), content);
        QList<double> reports;
        const auto digest = UpdateDownload::md5(path, [&reports](double percent) { reports << percent; return true; });
        QCOMPARE(reports, (QList<double>{40, 80, 100}));
        QCOMPARE(digest.value_or(QString()), QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));

        reports.clear();
        const QString empty = TestEnvironment::writeFile(QDir(folder(QStringLiteral("md5"))).filePath(QStringLiteral("empty")), QByteArray());
        QCOMPARE(UpdateDownload::md5(empty, [&reports](double p) { reports << p; return true; }).value_or(QString()),
                 QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QVERIFY(reports.isEmpty());

        QVERIFY(!UpdateDownload::md5(path + QStringLiteral(".missing")));
        QVERIFY(!UpdateDownload::md5(folder(QStringLiteral("md5"))));
        // Stopped after the first chunk.
        QVERIFY(!UpdateDownload::md5(path, [](double) { return false; }));
    }

    void digestsMatch_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("computed");
        QTest::addColumn<bool>("match");
        QTest::newRow("upper against lower") << "D41D8CD98F00B204E9800998ECF8427E" << "d41d8cd98f00b204e9800998ecf8427e" << true;
        QTest::newRow("lower against upper") << "d41d8cd98f00b204e9800998ecf8427e" << "D41D8CD98F00B204E9800998ECF8427E" << true;
        QTest::newRow("different") << "d41d8cd98f00b204e9800998ecf8427f" << "d41d8cd98f00b204e9800998ecf8427e" << false;
        QTest::newRow("nothing computed") << "d41d8cd98f00b204e9800998ecf8427e" << "" << false;
        QTest::newRow("nothing expected") << "" << "" << false;
    }

    void digestsMatch()
    {
        QFETCH(QString, expected);
        QFETCH(QString, computed);
        QFETCH(bool, match);
        QCOMPARE(UpdateDownload::digestsMatch(expected, computed), match);
    }
};

MARVOLIN_TEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
