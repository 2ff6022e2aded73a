#include "platform/runtimeexception.h"
#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

class TestSettingsProvider : public QObject
{
    Q_OBJECT

private:
    const QString m_folder = QStringLiteral("com.example.settings");

    QString filePath() const
    {
        return QDir(SpecialFolders::applicationData()).filePath(m_folder + QStringLiteral("/settings.json"));
    }

    QByteArray fileText() const
    {
        QFile file(filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFileText(const QByteArray &text) const
    {
        QFile file(filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private Q_SLOTS:
    // Also the damaged files set aside by earlier cases.
    void init()
    {
        QDir folder(QFileInfo(filePath()).path());
        folder.removeRecursively();
        folder.mkpath(folder.path());
    }

    void firstAssignmentCreatesAPrivateIndentedFile()
    {
        SettingsProvider settings(m_folder);
        QCOMPARE(settings.path(), filePath());
        QCOMPARE(settings.Lookup(QStringLiteral("showDiffs"), QStringLiteral("False")), QStringLiteral("False"));
        QVERIFY(!QFile::exists(filePath()));

        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        QCOMPARE(fileText(), QByteArray("{\n  \"showDiffs\": \"True\"\n}\n"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);

        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("False"));
        settings.setValue(QStringLiteral("defaultView"), QStringLiteral("2"));
        const QJsonObject stored = QJsonDocument::fromJson(fileText()).object();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.value(QStringLiteral("showDiffs")).toString(), QStringLiteral("False"));
        QCOMPARE(settings.Value(QStringLiteral("defaultView")), QStringLiteral("2"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" C:\\path\\ \\\" end");
        QTest::newRow("line ends and tabs") << QStringLiteral("one\ntwo\r\nthree\tfour\n    indented");
        QTest::newRow("json text") << QStringLiteral("[\"/home/ann/a.md\",\"/home/ann/b \\\"c\\\".md\"]");
        QTest::newRow("record") << QStringLiteral("{\"isMaximized\":false,\"left\":10,\"top\":20}");
        QTest::newRow("non-ascii and control") << QString::fromUtf8("Grüße ✓ \u0001 \u0000 end");
        QTest::newRow("empty") << QString();
        QTest::newRow("leading blanks") << QStringLiteral("        eight blanks");
    }

    // Whatever is written reads back identically, also through a new store
    // that only sees the file.
    void roundTrip()
    {
        QFETCH(QString, value);
        SettingsProvider settings(m_folder);
        settings.setValue(QStringLiteral("key"), value);
        settings.setValue(QStringLiteral("other"), QStringLiteral("x"));
        QCOMPARE(settings.Lookup(QStringLiteral("key"), QStringLiteral("default")), value);
        QCOMPARE(SettingsProvider(m_folder).Lookup(QStringLiteral("key"), QStringLiteral("default")), value);
        QVERIFY(QJsonDocument::fromJson(fileText()).isObject());
    }

    // Numbers and Booleans read as text; a member of any other kind counts
    // as absent, alone.
    void readsOutsideEditsAndOtherValueKinds()
    {
        SettingsProvider settings(m_folder);
        writeFileText("{\"defaultView\": 1, \"tooltips\": true, \"ratio\": 0.5, \"gone\": null, \"list\": [1, \"a\"]}");
        QCOMPARE(settings.Lookup(QStringLiteral("defaultView"), QStringLiteral("0")), QStringLiteral("1"));
        QCOMPARE(settings.Lookup(QStringLiteral("tooltips"), QStringLiteral("False")), QStringLiteral("True"));
        QCOMPARE(settings.Lookup(QStringLiteral("ratio"), QStringLiteral("0")), QStringLiteral("0.5"));
        QCOMPARE(settings.Lookup(QStringLiteral("gone"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(settings.Lookup(QStringLiteral("list"), QStringLiteral("[]")), QStringLiteral("[]"));
    }

    // A file that cannot be read whole is moved aside, under a name nothing
    // holds yet; the members that could be read stay and become the new file;
    // the damage waits, once, to be told.
    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QJsonObject>("kept");
        QTest::newRow("cut short in a value")
            << QByteArray("{\n  \"recents\": \"[\\\"/a.md\\\"]\",\n  \"showDiffs\": \"True\",\n  \"pinnedFiles\": \"[\\\"/b")
            << QJsonObject{{"recents", "[\"/a.md\"]"}, {"showDiffs", "True"}};
        QTest::newRow("cut short after a value") << QByteArray("{\"defaultView\": \"2\", \"showDiffs\": \"True\"")
                                                 << QJsonObject{{"defaultView", "2"}, {"showDiffs", "True"}};
        QTest::newRow("members of the wrong kind")
            << QByteArray("{\"recents\": [\"/a.md\"], \"showDiffs\": \"True\", \"windowPositionMainWindow\": {\"left\": 1}, "
                          "\"defaultView\": 1, \"AgentModel\": null}")
            << QJsonObject{{"showDiffs", "True"}, {"defaultView", 1}};
        QTest::newRow("garbage after the object") << QByteArray("{\"showDiffs\": \"True\"}\n\x01\xff")
                                                  << QJsonObject{{"showDiffs", "True"}};
        QTest::newRow("random bytes") << QByteArray("\x8f\x02{\xff\xfe\"x\": \"y\"") << QJsonObject{};
        QTest::newRow("not an object") << QByteArray("[\"showDiffs\", \"True\"]") << QJsonObject{};
    }

    void damagedFileIsKeptAside()
    {
        QFETCH(QByteArray, text);
        QFETCH(QJsonObject, kept);
        writeFileText(text);
        SettingsProvider settings(m_folder);
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
            QCOMPARE(settings.Lookup(it.key(), QString()), it->isString() ? it->toString() : QString::number(it->toInt()));
        QCOMPARE(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), kept.value(QStringLiteral("recents")).toString(QStringLiteral("[]")));

        QFile aside(filePath() + QStringLiteral(".damaged"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), text);
        QCOMPARE(QFile::exists(filePath()), !kept.isEmpty());
        QCOMPARE(QJsonDocument::fromJson(fileText()).object(), kept);
        const QList<SettingsProvider::Damage> damage = settings.takeDamage();
        QCOMPARE(damage.size(), 1);
        QCOMPARE(damage.first().keptAs, aside.fileName());
        QVERIFY(!damage.first().reason.isEmpty());
        QVERIFY(settings.takeDamage().isEmpty());

        // Spoilt again from outside: the next look finds it, and the first
        // damaged file stays as it was.
        bool told = false;
        settings.setDamageListener([&told]() { told = true; });
        writeFileText(text);
        settings.Lookup(QStringLiteral("showDiffs"), QString());
        QVERIFY(told);
        QCOMPARE(settings.takeDamage().value(0).keptAs, filePath() + QStringLiteral(".damaged-2"));
        aside.seek(0);
        QCOMPARE(aside.readAll(), text);
    }

    // A folder where the file should be is reported, once, and nothing is
    // written there; the values still hold for the run.
    void folderInTheWayIsReported()
    {
        QVERIFY(QDir().mkpath(filePath()));
        SettingsProvider settings(m_folder);
        const QList<SettingsProvider::Damage> damage = settings.takeDamage();
        QCOMPARE(damage.size(), 1);
        QVERIFY(damage.first().reason.contains(filePath()));
        QVERIFY(damage.first().keptAs.isEmpty());
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        QCOMPARE(settings.Lookup(QStringLiteral("showDiffs"), QString()), QStringLiteral("True"));
        QVERIFY(QFileInfo(filePath()).isDir());
        QVERIFY(settings.takeDamage().isEmpty());
    }

    // Keys ignore letter case: a lookup finds the member in any spelling, and
    // an assignment replaces it under its stored name, also where a hand edit
    // left the key twice; assigning the value it holds writes nothing.
    void keysIgnoreLetterCase()
    {
        SettingsProvider settings(m_folder);
        writeFileText("{\"showDiffs\": \"True\"}");
        QCOMPARE(settings.Lookup(QStringLiteral("SHOWDIFFS"), QStringLiteral("False")), QStringLiteral("True"));
        QVERIFY(settings.LookupBoolean(QStringLiteral("showdiffs"), false));
        settings.setValue(QStringLiteral("SHOWDIFFS"), QStringLiteral("True"));
        QCOMPARE(fileText(), QByteArray("{\"showDiffs\": \"True\"}"));
        settings.setValue(QStringLiteral("ShowDiffs"), QStringLiteral("False"));
        QCOMPARE(QJsonDocument::fromJson(fileText()).object(), QJsonObject({{"showDiffs", "False"}}));
        QCOMPARE(settings.Value(QStringLiteral("SHOWDIFFS")), QStringLiteral("False"));

        writeFileText("{\"SHOWDIFFS\": \"False\", \"showDiffs\": \"True\"}");
        QCOMPARE(settings.Lookup(QStringLiteral("showDiffs"), QString()), QStringLiteral("True"));
        settings.setValue(QStringLiteral("showdiffs"), QStringLiteral("False"));
        QCOMPARE(QJsonDocument::fromJson(fileText()).object(), QJsonObject({{"SHOWDIFFS", "False"}}));
    }

    // The file is read again only when it changed on disk, and written only
    // when a value changes.
    void readOnlyAfterAChangeWrittenOnlyForOne()
    {
        writeFileText("{\"showDiffs\":\"True\"}");
        SettingsProvider settings(m_folder);
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        QCOMPARE(fileText(), QByteArray("{\"showDiffs\":\"True\"}"));

        // Same size, same modification time: taken for the same file.
        const std::filesystem::path native(QFile::encodeName(filePath()).toStdString());
        const auto modified = std::filesystem::last_write_time(native);
        writeFileText("{\"showDiffs\":\"Fals\"}");
        std::filesystem::last_write_time(native, modified);
        QCOMPARE(settings.Lookup(QStringLiteral("showDiffs"), QString()), QStringLiteral("True"));
        std::filesystem::last_write_time(native, modified + std::chrono::seconds(1));
        QCOMPARE(settings.Lookup(QStringLiteral("showDiffs"), QString()), QStringLiteral("Fals"));
    }

    // Every Boolean setting reads the same way: "True" in any case or "1" is
    // on; an absent (or null) member is the default; any other text is off.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("whenDefaultOn");
        QTest::addColumn<bool>("whenDefaultOff");
        QTest::newRow("absent") << QByteArray() << true << false;
        QTest::newRow("null") << QByteArray("null") << true << false;
        QTest::newRow("True") << QByteArray("\"True\"") << true << true;
        QTest::newRow("tRUE") << QByteArray("\"tRUE\"") << true << true;
        QTest::newRow("text 1") << QByteArray("\"1\"") << true << true;
        QTest::newRow("JSON true") << QByteArray("true") << true << true;
        QTest::newRow("JSON 1") << QByteArray("1") << true << true;
        QTest::newRow("False") << QByteArray("\"False\"") << false << false;
        QTest::newRow("text 0") << QByteArray("\"0\"") << false << false;
        QTest::newRow("yes") << QByteArray("\"yes\"") << false << false;
        QTest::newRow("empty") << QByteArray("\"\"") << false << false;
    }

    void booleans()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, whenDefaultOn);
        QFETCH(bool, whenDefaultOff);
        writeFileText(stored.isNull() ? QByteArray("{}") : "{\"showDiffs\": " + stored + "}");
        SettingsProvider settings(m_folder);
        QCOMPARE(settings.LookupBoolean(QStringLiteral("showDiffs"), true), whenDefaultOn);
        QCOMPARE(settings.LookupBoolean(QStringLiteral("showDiffs"), false), whenDefaultOff);
    }

    void malformedFileReadsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\n  \"recents\": \"[\\\"/a.md\\\"");
        QTest::newRow("array") << QByteArray("[\"a\"]");
    }

    void malformedFileReadsAsEmpty()
    {
        QFETCH(QByteArray, text);
        writeFileText(text);
        SettingsProvider settings(m_folder);
        QCOMPARE(settings.Lookup(QStringLiteral("recents"), QStringLiteral("[]")), QStringLiteral("[]"));
        settings.setValue(QStringLiteral("showDiffs"), QStringLiteral("True"));
        QCOMPARE(QJsonDocument::fromJson(fileText()).object().keys(), QStringList{QStringLiteral("showDiffs")});
    }

    // A write that fails half-way (here: the file size limit) must leave the
    // old file whole; the lost value reads back as before.
    void failedWriteKeepsTheOldFile()
    {
        SettingsProvider settings(m_folder);
        settings.setValue(QStringLiteral("AgentModel"), QStringLiteral("gpt-4o"));
        const QByteArray before = fileText();

        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        settings.setValue(QStringLiteral("AgentModel"), QString(500, QLatin1Char('x')));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(fileText(), before);
        QCOMPARE(settings.Lookup(QStringLiteral("AgentModel"), QString()), QStringLiteral("gpt-4o"));
        const QStringList leftovers = QDir(QFileInfo(filePath()).path()).entryList(QDir::Files);
        QCOMPARE(leftovers, QStringList{QStringLiteral("settings.json")});
    }

    void noLocationIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(RuntimeException, SettingsProvider{QString()});
    }
};

MARVOLIN_TEST_MAIN(TestSettingsProvider)
#include "tst_settingsprovider.moc"
