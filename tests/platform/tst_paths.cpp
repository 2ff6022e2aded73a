#include "platform/paths.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shellPath_data()
    {
        QTest::addColumn<QString>("native");
        QTest::addColumn<QString>("shell");
        QTest::newRow("plain") << "/home/ann/notes.md" << "/home/ann/notes.md";
        QTest::newRow("blank") << "/home/ann/My Notes.md" << "/home/ann/My\\ Notes.md";
        QTest::newRow("specials") << "/t/a'b\"c$d`e;f&g(h)i*j?k!l#m~n{o}p[q]r|s<t>u=v^w\\x"
                                  << "/t/a\\'b\\\"c\\$d\\`e\\;f\\&g\\(h\\)i\\*j\\?k\\!l\\#m\\~n\\{o\\}p\\[q\\]r\\|s\\<t\\>u\\=v\\^w\\\\x";
        QTest::newRow("non-ascii stays") << QString::fromUtf8("/t/Grüße ö.md") << QString::fromUtf8("/t/Grüße\\ ö.md");
        QTest::newRow("kept punctuation") << "/t/a-b_c.d+e,f:g@h%i" << "/t/a-b_c.d+e,f:g@h%i";
    }

    void shellPath()
    {
        QFETCH(QString, native);
        QFETCH(QString, shell);
        QCOMPARE(Paths::shellFromNative(native), shell);
        QCOMPARE(Paths::nativeFromShell(shell), native);
    }

    void nativeFromShellKeepsTrailingBackslash()
    {
        QCOMPARE(Paths::nativeFromShell(QStringLiteral("/t/a\\")), QStringLiteral("/t/a\\"));
    }

    void sameFileIsExactOnLinux()
    {
        QVERIFY(Paths::sameFile(QStringLiteral("/t/A.md"), QStringLiteral("/t/A.md")));
        QVERIFY(!Paths::sameFile(QStringLiteral("/t/A.md"), QStringLiteral("/t/a.md")));
    }

    void specialFoldersStayInTheTestHome()
    {
        const QString home = TestEnvironment::home();
        QCOMPARE(SpecialFolders::home(), home);
        QVERIFY(SpecialFolders::applicationData().startsWith(home));
        QVERIFY(SpecialFolders::temporary().startsWith(home));
        QVERIFY(SpecialFolders::downloads().startsWith(home));
        QVERIFY(QFileInfo::exists(SpecialFolders::resources()));
    }

    void privateTemporaryFolder()
    {
        const QString folder = SpecialFolders::privateTemporaryFolder(QStringLiteral("com.example.private"));
        QVERIFY(!folder.isEmpty());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        // A folder that was opened up to others is closed again.
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        QCOMPARE(SpecialFolders::privateTemporaryFolder(QStringLiteral("com.example.private")), folder);
        ::stat(QFile::encodeName(folder).constData(), &info);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        // A symbolic link planted under the name is refused.
        const QString target = QDir(SpecialFolders::temporary()).filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(target);
        QVERIFY(QFile::link(target, QDir(SpecialFolders::temporary()).filePath(QStringLiteral("planted"))));
        QVERIFY(SpecialFolders::privateTemporaryFolder(QStringLiteral("planted")).isEmpty());
    }
};

MARVOLIN_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
