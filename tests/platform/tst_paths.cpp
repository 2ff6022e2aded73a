/*
 * Covers the path helpers and the special folders. Shell escaping is checked in both directions
 * from one table, and sameFile is checked on spelling alone. leadToSameFile runs on a small tree
 * of files and links, and the last tests check where the special folders lie and how the private
 * temporary folder is protected.
 */
#include "platform/paths.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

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
        // Each special character gains one backslash. The C++ literal doubles it, so the four
        // backslashes near the end stand for an escaped backslash.
        QTest::newRow("specials") << "/t/a'b\"c$d`e;f&g(h)i*j?k!l#m~n{o}p[q]r|s<t>u=v^w\\x"
                                  << "/t/a\\'b\\\"c\\$d\\`e\\;f\\&g\\(h\\)i\\*j\\?k\\!l\\#m\\~n\\{o\\}p\\[q\\]r\\|s\\<t\\>u\\=v\\^w\\\\x";
        QTest::newRow("non-ascii stays") << QString::fromUtf8("/t/Grüße ö.md") << QString::fromUtf8("/t/Grüße\\ ö.md");
        // These characters need no escape, and adding one would fail the comparison.
        QTest::newRow("kept punctuation") << "/t/a-b_c.d+e,f:g@h%i" << "/t/a-b_c.d+e,f:g@h%i";
    }

    void shellPath()
    {
        QFETCH(QString, native);
        QFETCH(QString, shell);
        QCOMPARE(Paths::shellFromNative(native), shell);
        // The way back has to restore the exact native path, so each row must hold the very
        // escaping that shellFromNative produces.
        QCOMPARE(Paths::nativeFromShell(shell), native);
    }

    void nativeFromShellKeepsTrailingBackslash()
    {
        // The last backslash has nothing after it to escape, so it is kept; dropping it would name
        // another file.
        QCOMPARE(Paths::nativeFromShell(QStringLiteral("/t/a\\")), QStringLiteral("/t/a\\"));
    }

    void sameFileIsExactOnLinux()
    {
        QVERIFY(Paths::sameFile(QStringLiteral("/t/A.md"), QStringLiteral("/t/A.md")));
        QVERIFY(!Paths::sameFile(QStringLiteral("/t/A.md"), QStringLiteral("/t/a.md")));
    }

    // Where a write would land: through a link to the file, a link to its
    // folder, a relative link and a link to a file not made yet; a hard link
    // and a file of the same name elsewhere are other files.
    void leadToSameFile()
    {
        const QString root = QDir(TestEnvironment::home()).filePath(QStringLiteral("leads"));
        const auto at = [&root](const char *name) { return QDir(root).filePath(QLatin1String(name)); };
        const QString file = TestEnvironment::writeFile(at("real/a.md"), "a");
        TestEnvironment::writeFile(at("other/a.md"), "a");
        QVERIFY(QFile::link(file, at("link.md")));
        QVERIFY(QFile::link(at("real"), at("folder")));
        // A relative target is resolved from the folder that holds the link, not from the working
        // directory.
        QVERIFY(QFile::link(QStringLiteral("real/a.md"), at("relative.md")));
        QVERIFY(QFile::link(at("real/new.md"), at("dangling.md")));
        // A hard link shares its inode with the file, yet the table expects false for it.
        // Comparing device and inode would therefore give the wrong answer; the resolved path
        // decides.
        QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(at("hard.md")).constData()), 0);

        const QList<std::pair<QString, bool>> cases{
            {file, true},
            {at("link.md"), true},
            {at("folder/a.md"), true},
            {at("relative.md"), true},
            {at("real/../real/a.md"), true},
            {at("hard.md"), false},
            {at("other/a.md"), false},
            {at("real/A.md"), false},
        };
        // Both orders are tried because the answer must not depend on which path comes first. The
        // message names the failing path.
        for (const auto &[path, same] : cases) {
            QVERIFY2(Paths::leadToSameFile(path, file) == same, qPrintable(path));
            QVERIFY2(Paths::leadToSameFile(file, path) == same, qPrintable(path));
        }
        // Neither side exists as a file: dangling.md points to real/new.md, and folder is a link
        // to real, so both lead to real/new.md.
        QVERIFY(Paths::leadToSameFile(at("dangling.md"), at("folder/new.md")));
        QVERIFY(!Paths::leadToSameFile(at("dangling.md"), at("real/newer.md")));
        // Two empty paths are equal as text but lead to no file, so the answer is false.
        QVERIFY(!Paths::leadToSameFile(QString(), QString()));
    }

    void specialFoldersStayInTheTestHome()
    {
        const QString home = TestEnvironment::home();
        QCOMPARE(SpecialFolders::home(), home);
        QVERIFY(SpecialFolders::applicationData().startsWith(home));
        QVERIFY(SpecialFolders::temporary().startsWith(home));
        QVERIFY(SpecialFolders::downloads().startsWith(home));
        // The resources need not lie under the test home, so only their existence is checked.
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
        // Asking again has to return the same folder and also reset its mode, so the 0777 set
        // above becomes 0700.
        QCOMPARE(SpecialFolders::privateTemporaryFolder(QStringLiteral("com.example.private")), folder);
        ::stat(QFile::encodeName(folder).constData(), &info);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        // A symbolic link planted under the name is refused.
        const QString target = QDir(SpecialFolders::temporary()).filePath(QStringLiteral("elsewhere"));
        QDir().mkpath(target);
        // The link leads to a real folder, so a check that followed it would find nothing wrong.
        // Refusal shows as an empty path.
        QVERIFY(QFile::link(target, QDir(SpecialFolders::temporary()).filePath(QStringLiteral("planted"))));
        QVERIFY(SpecialFolders::privateTemporaryFolder(QStringLiteral("planted")).isEmpty());
    }
};

MARVOLIN_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
