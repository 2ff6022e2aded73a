#include "agent/agentsettings.h"
#include "agent/encryptionprovider.h"
#include "platform/identity.h"
#include "platform/runtimeexception.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

namespace {

using Settings = QMap<QString, QString>;

int mode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The message of the RuntimeException `work` throws; a null string when it throws none.
QString failure(const std::function<void()> &work)
{
    try {
        work();
    } catch (const RuntimeException &error) {
        return error.message();
    }
    return {};
}

} // namespace

// The protected value store: private passwords that survive the provider,
// values that go round, and every way the password can be missing or wrong.
class TestEncryptionProvider : public QObject
{
    Q_OBJECT

    int m_bundles = 0;
    // Each test has a protected value folder of its own.
    QString freshBundle() { return QStringLiteral("org.example.store%1").arg(++m_bundles); }

private Q_SLOTS:
    void firstUseMakesPrivatePasswords()
    {
        const QString bundle = freshBundle();
        const QString folder = QDir(QDir::homePath()).filePath(QLatin1Char('.') + bundle);
        QVERIFY(!QFileInfo::exists(folder));
        const EncryptionProvider key(bundle, QStringLiteral("agentKey"));
        QCOMPARE(key.folderPath(), folder);
        QCOMPARE(mode(folder), 0700);
        QCOMPARE(mode(key.passwordPath()), 0600);
        const QByteArray password = contentOf(key.passwordPath());
        QCOMPARE(password.size(), 24);
        QVERIFY(password.endsWith("=="));
        QCOMPARE(QByteArray::fromBase64(password).size(), 16);
        QVERIFY(key.Exists());

        // Kept and reused byte for byte; the other item has a password of its own.
        const EncryptionProvider again(bundle, QStringLiteral("agentKey"));
        QCOMPARE(contentOf(again.passwordPath()), password);
        const EncryptionProvider endpoint(bundle, QStringLiteral("agentEndpoint"));
        QVERIFY(contentOf(endpoint.passwordPath()) != password);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void aWidenedFolderIsNarrowedAgain()
    {
        const QString bundle = freshBundle();
        const EncryptionProvider first(bundle, QStringLiteral("agentKey"));
        QFile::setPermissions(first.folderPath(), QFileDevice::Permissions(0x7755));
        QFile::setPermissions(first.passwordPath(), QFileDevice::Permissions(0x6644));
        const EncryptionProvider second(bundle, QStringLiteral("agentKey"));
        QCOMPARE(mode(second.folderPath()), 0700);
        QCOMPARE(mode(second.passwordPath()), 0600);
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("key") << "sk-proj-0123456789abcdef";
        QTest::newRow("endpoint") << "https://llm.example.com/v1/chat/completions";
        QTest::newRow("not ASCII") << QStringLiteral("Schlüssel ✓ 鍵");
        QTest::newRow("a block exactly") << "0123456789abcdef";
        QTest::newRow("long") << QString(1000, QLatin1Char('k'));
    }

    // Through the store as the settings window and the agent window use it:
    // what one provider protects, a later one reveals.
    void roundTrips()
    {
        QFETCH(QString, text);
        const QString stored = AgentSettings::protect(QLatin1String(AgentSettings::keyItem), text);
        QVERIFY(!stored.contains(QLatin1Char('\n')));
        const QByteArray cipher = QByteArray::fromBase64(stored.toLatin1());
        QVERIFY(!cipher.isEmpty());
        QCOMPARE(cipher.size() % 16, 0);
        if (!text.isEmpty())
            QVERIFY(!cipher.contains(text.toUtf8()));
        QCOMPARE(AgentSettings::reveal(QLatin1String(AgentSettings::keyItem), stored), text);
    }

    void valuesThatDoNotDecrypt()
    {
        const QString bundle = freshBundle();
        const QByteArray secret("sk-do-not-show");
        const QByteArray cipher = EncryptionProvider(bundle, QStringLiteral("agentKey")).encryptContent(secret);

        // The other item's password never gives the text back.
        QByteArray other;
        const QString otherFailure = failure([&]() { other = EncryptionProvider(bundle, QStringLiteral("agentEndpoint")).decryptContent(cipher); });
        QVERIFY(!otherFailure.isNull() || other != secret);

        // Damaged cipher bytes, and stored text that is not Base64.
        const QString damaged = failure([&]() { EncryptionProvider(bundle, QStringLiteral("agentKey")).decryptContent(cipher.left(cipher.size() - 1)); });
        QCOMPARE(damaged, QStringLiteral("The protected value \"agentKey\" cannot be decrypted."));
        QVERIFY(!failure([]() { AgentSettings::reveal(QLatin1String(AgentSettings::keyItem), QStringLiteral("not base64 !")); }).isNull());

        // No message gives the value away.
        QVERIFY(!damaged.contains(QLatin1String(secret)));
    }

    void noiseThatPassesThePaddingIsNotText()
    {
        // Two blocks of noise, the first one's last byte turned until the
        // padding check lets the second through: what comes out is not a
        // stored value and must not be taken for one.
        const QString item = QLatin1String(AgentSettings::keyItem);
        AgentSettings::protect(item, QStringLiteral("sk-1"));
        const EncryptionProvider provider(Identity::bundleIdentifier(), item);
        QRandomGenerator noise(7);
        QByteArray cipher(32, Qt::Uninitialized);
        noise.fillRange(reinterpret_cast<quint32 *>(cipher.data()), 8);
        bool passed = false;
        for (int value = 0; value < 256 && !passed; ++value) {
            cipher[15] = char(value);
            passed = failure([&]() { provider.decryptContent(cipher); }).isNull();
        }
        QVERIFY(passed);
        QVERIFY(!failure([&]() { AgentSettings::reveal(item, QString::fromLatin1(cipher.toBase64())); }).isNull());
    }

    void passwordsMissingOrDamaged()
    {
        const QString bundle = freshBundle();
        const EncryptionProvider provider(bundle, QStringLiteral("agentKey"));
        const QByteArray cipher = provider.encryptContent("value");

        QFile::remove(provider.passwordPath());
        QVERIFY(!provider.Exists());
        QVERIFY(!provider.getPassword());
        QVERIFY(failure([&]() { provider.encryptContent("value"); }).contains(QLatin1String("missing or cannot be read")));
        QVERIFY(failure([&]() { provider.decryptContent(cipher); }).contains(QLatin1String("missing or cannot be read")));
        QVERIFY(!QFileInfo::exists(provider.passwordPath()));

        // A password file that cannot be read.
        QVERIFY(QDir().mkdir(provider.passwordPath()));
        QVERIFY(!provider.getPassword());
        QVERIFY(!failure([&]() { provider.decryptContent(cipher); }).isNull());
        QVERIFY(QDir().rmdir(provider.passwordPath()));

        // One that holds something else than 16 bytes.
        TestEnvironment::writeFile(provider.passwordPath(), "c2hvcnQ=");
        QVERIFY(failure([&]() { provider.encryptContent("value"); }).contains(QLatin1String("is damaged")));
    }

    // A password that cannot be stored is reported with the item's name and the
    // reason; the value is never left without saying so.
    void passwordsThatCannotBeWritten()
    {
        const QString blocked = freshBundle();
        TestEnvironment::writeFile(QDir(QDir::homePath()).filePath(QLatin1Char('.') + blocked), "a file, not a folder");
        QVERIFY(failure([&]() { EncryptionProvider(blocked, QStringLiteral("agentKey")); }).contains(QLatin1String("agentKey")));

        const QString bundle = freshBundle();
        const EncryptionProvider provider(bundle, QStringLiteral("agentKey"));
        const QByteArray before = contentOf(provider.passwordPath());
        QFile::remove(provider.passwordPath());
        QVERIFY(QDir().mkpath(provider.passwordPath() + QStringLiteral("/in the way")));
        const QString reason = failure([&]() { EncryptionProvider(bundle, QStringLiteral("agentKey")).setPassword(true); });
        QVERIFY2(reason.startsWith(QLatin1String("The password for the protected value \"agentKey\" cannot be written")), qPrintable(reason));
        QVERIFY(!before.isEmpty());
    }

    void foreignEntriesAreRefused_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("refusal"); // after the path in the message
        QTest::newRow("password file links to a file of the user's") << "file link" << "is not used: it is a link to";
        QTest::newRow("password file links nowhere") << "dangling link" << "is not used: it is a link to";
        QTest::newRow("password file is a named pipe") << "fifo" << "is not used: it is a named pipe (FIFO).";
        QTest::newRow("folder links to a folder of the user's") << "folder link" << "is not used: it is a link to";
    }

    // A link, a pipe or the like standing where the store keeps its folder
    // or a password is refused with its path before anything is opened,
    // read, narrowed or written: what a link leads to stays as it was, and a
    // pipe blocks nothing. The agent window learns why the key cannot be used.
    void foreignEntriesAreRefused()
    {
        QFETCH(QString, entry);
        QFETCH(QString, refusal);
        const QString bundle = freshBundle();
        const EncryptionProvider provider(bundle, QStringLiteral("agentKey"));
        const QByteArray cipher = provider.encryptContent("value");
        const QString folder = provider.folderPath();
        const QString password = provider.passwordPath();
        const QString target = QDir(QDir::homePath()).filePath(bundle + QStringLiteral("-target"));

        // Something else takes the place of the folder or of the password.
        if (entry == QLatin1String("folder link")) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkdir(target));
            QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x7755)));
            QVERIFY(QFile::link(target, folder));
        } else {
            QVERIFY(QFile::remove(password));
            if (entry == QLatin1String("file link")) {
                TestEnvironment::writeFile(target, "my own notes");
                QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6644)));
                QVERIFY(QFile::link(target, password));
            } else if (entry == QLatin1String("dangling link")) {
                QVERIFY(QFile::link(target, password));
            } else {
                QCOMPARE(::mkfifo(QFile::encodeName(password).constData(), 0600), 0);
            }
        }
        const QString path = entry == QLatin1String("folder link") ? folder : password;
        const QList<std::function<void()>> uses{
            [&]() { EncryptionProvider(bundle, QStringLiteral("agentKey")).setPassword(true); },
            [&]() { provider.getPassword(); },
            [&]() { provider.decryptContent(cipher); },
        };
        for (const auto &use : uses) {
            const QString message = failure(use);
            QVERIFY2(message.contains(path + QLatin1Char(' ')) && message.contains(refusal), qPrintable(message));
        }

        // Nothing it leads to was touched: no permission narrowed, no file made.
        if (entry == QLatin1String("file link")) {
            QCOMPARE(mode(target), 0644);
            QCOMPARE(contentOf(target), QByteArray("my own notes"));
        } else if (entry == QLatin1String("dangling link")) {
            QVERIFY(!QFileInfo::exists(target));
        } else if (entry == QLatin1String("folder link")) {
            QCOMPARE(mode(target), 0755);
            QVERIFY(QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        } else {
            // The window's reading of the key, with a pipe where its password is.
            const QString item = QLatin1String(AgentSettings::keyItem);
            const Settings stored{{QLatin1String(AgentSettings::keySetting), AgentSettings::protect(item, QStringLiteral("sk-1"))}};
            const QString pipe = EncryptionProvider(Identity::bundleIdentifier(), item).passwordPath();
            QVERIFY(QFile::remove(pipe));
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            const AgentSettings::Service service = AgentSettings::read(
                [&stored](const QString &name, const QString &defaultValue) { return stored.value(name, defaultValue); });
            QVERIFY(QFile::remove(pipe));
            QCOMPARE(service.key, QString());
            QCOMPARE(service.problems.size(), 1);
            QVERIFY2(service.problems.first().contains(pipe + QStringLiteral(" of the protected value \"agentKey\" is not used")),
                     qPrintable(service.problems.first()));
        }
    }

    void namesAreRequired_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("name");
        QTest::newRow("no bundle") << "" << "agentKey";
        QTest::newRow("no name") << "org.example.x" << "";
    }

    void namesAreRequired()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, name);
        QCOMPARE(failure([&]() { EncryptionProvider(bundle, name); }),
                 QStringLiteral("Application bundle ID or name is malformed for EncryptionProvider"));
    }

    // The settings as the agent window reads them.
    void readsTheServiceSettings_data()
    {
        QTest::addColumn<Settings>("stored");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<int>("problems");

        const QString key = AgentSettings::protect(QLatin1String(AgentSettings::keyItem), QStringLiteral("sk-1"));
        const QString endpoint = AgentSettings::protect(QLatin1String(AgentSettings::endpointItem), QStringLiteral("https://llm.example/v1/chat/completions"));
        // Made under the other item's password: it does not decrypt here.
        const QString foreign = AgentSettings::protect(QLatin1String(AgentSettings::keyItem), QStringLiteral("https://elsewhere.example/"));
        using Map = Settings;
        QTest::newRow("nothing stored") << Map{} << "" << "" << "gpt-4o" << qint64(60) << 0;
        QTest::newRow("everything stored")
            << Map{{"AgentKey", key}, {"AgentEndpoint", endpoint}, {"AgentModel", "llama3"}, {"AgentTimeout", "15"}}
            << "sk-1" << "https://llm.example/v1/chat/completions" << "llama3" << qint64(15) << 0;
        QTest::newRow("blank values decrypt nothing") << Map{{"AgentKey", "  "}, {"AgentEndpoint", ""}, {"AgentModel", ""}}
                                                      << "" << "" << "" << qint64(60) << 0;
        QTest::newRow("endpoint that does not decrypt") << Map{{"AgentKey", key}, {"AgentEndpoint", foreign}}
                                                        << "sk-1" << "" << "gpt-4o" << qint64(60) << 1;
        QTest::newRow("key that is not Base64") << Map{{"AgentKey", "%%%"}, {"AgentEndpoint", endpoint}}
                                                << "" << "https://llm.example/v1/chat/completions" << "gpt-4o" << qint64(60) << 1;
        QTest::newRow("time-out not a whole number") << Map{{"AgentTimeout", "soon"}} << "" << "" << "gpt-4o" << qint64(60) << 0;
        QTest::newRow("time-out zero") << Map{{"AgentTimeout", "0"}} << "" << "" << "gpt-4o" << qint64(60) << 0;
    }

    void readsTheServiceSettings()
    {
        QFETCH(Settings, stored);
        QFETCH(QString, key);
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(qint64, timeout);
        QFETCH(int, problems);
        const AgentSettings::Service service = AgentSettings::read(
            [&stored](const QString &name, const QString &defaultValue) { return stored.value(name, defaultValue); });
        QCOMPARE(service.key, key);
        QCOMPARE(service.endpoint, endpoint);
        QCOMPARE(service.model, model);
        QCOMPARE(service.timeoutSeconds, timeout);
        QCOMPARE(service.problems.size(), problems);
        for (const QString &problem : service.problems)
            QVERIFY(!problem.contains(QLatin1String("sk-1")) && !problem.contains(QLatin1String("elsewhere")));
    }
};

MARVOLIN_TEST_MAIN(TestEncryptionProvider)
#include "tst_encryptionprovider.moc"
