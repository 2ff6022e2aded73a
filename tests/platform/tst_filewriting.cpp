/*
 * Checks that writing a whole file either succeeds completely or leaves the path as it was, both
 * for FileWriting::replaceWhole, which may overwrite, and for FileWriting::createNew, which may
 * not. Both return an empty string on success and a reason on failure. Failures are provoked with
 * a path under /proc and with a limit on file size. The last test covers PrivateFiles::write,
 * which uses either one shared folder or a new folder for each write.
 */
#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/privatefiles.h"
#include "platform/specialfolders.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString pathIn(const QString &name)
{
    const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("writing"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// The marker keeps a file that cannot be opened from passing as an empty one.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Uses lstat, so a link is not followed. The result is -1 when nothing is there, which no
// permission value can equal.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Has to be longer than the limit set by withSmallFileLimit, or the short write rows would
// succeed.
const QByteArray longText(500, 'x');

} // namespace

// The two ways whole files are written, and the private page files built on
// them.
class TestFileWriting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaceWholeWritesAndReplaces()
    {
        const QString path = pathIn(QStringLiteral("notes.md"));
        QCOMPARE(FileWriting::replaceWhole(path, "first"), QString());
        QCOMPARE(contentOf(path), QByteArray("first"));
        // The third argument asks for a private file: the mode has to be 0600 even though the file
        // already existed.
        QCOMPARE(FileWriting::replaceWhole(path, longText, true), QString());
        QCOMPARE(contentOf(path), longText);
        QCOMPARE(modeOf(path), 0600);
        // An empty name gives the folder itself. Qt Test runs the slots in the order they are
        // declared, so notes.md is the only file expected yet, and a visible temporary file left
        // behind would show up as a second entry.
        QCOMPARE(QDir(pathIn(QString())).entryList(QDir::Files), QStringList{QStringLiteral("notes.md")});
    }

    void failuresLeaveTheOldFileWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("replace");
        // No file can be created in /proc, even by root, so this row does not depend on who runs
        // the tests.
        QTest::newRow("replace: unwritable folder") << QStringLiteral("/proc/notes.md") << true;
        QTest::newRow("replace: short write") << QStringLiteral("short.md") << true;
        QTest::newRow("create: unwritable folder") << QStringLiteral("/proc/notes.md") << false;
        QTest::newRow("create: short write") << QStringLiteral("short.md") << false;
    }

    // A write that cannot start or stops half-way says why and leaves what
    // was there: the old file whole, or no file at all.
    void failuresLeaveTheOldFileWhole()
    {
        QFETCH(QString, name);
        QFETCH(bool, replace);
        const QString path = name.startsWith(QLatin1Char('/')) ? name : pathIn(name);
        // Only the replace row needs an old file. The create row has to start with nothing at the
        // path, or it would fail for the wrong reason.
        if (replace && !path.startsWith(QLatin1String("/proc")))
            QCOMPARE(FileWriting::replaceWhole(path, "old"), QString());
        const bool existed = QFile::exists(path);
        // Only the write under test runs inside the limit; the setup above and the reads below are
        // outside it.
        const QString reason = TestEnvironment::withSmallFileLimit(
            [&]() { return replace ? FileWriting::replaceWhole(path, longText) : FileWriting::createNew(path, longText); });
        QVERIFY(!reason.isEmpty());
        if (existed)
            QCOMPARE(contentOf(path), QByteArray("old"));
        else
            QVERIFY(!QFile::exists(path));
        // Looks for leftovers beside the target: after a failed replace only short.md may remain,
        // after a failed create nothing. /proc is skipped because its contents are not the test's
        // own.
        if (!path.startsWith(QLatin1String("/proc")))
            QCOMPARE(QDir(QFileInfo(path).path()).entryList({QStringLiteral("short*")}, QDir::Files | QDir::Hidden),
                     existed ? QStringList{QStringLiteral("short.md")} : QStringList());
        // The replace and create rows share the name short.md, so it is removed for the row that
        // follows.
        QFile::remove(path);
    }

    // Creation never writes through what is already there: a file, a link to
    // a file, or a link to where a file would go.
    void createNewRefusesWhatExists()
    {
        const QString target = pathIn(QStringLiteral("target.txt"));
        QCOMPARE(FileWriting::createNew(target, "mine"), QString());
        QCOMPARE(contentOf(target), QByteArray("mine"));
        QVERIFY(!FileWriting::createNew(target, "again").isEmpty());

        const QString link = pathIn(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(!FileWriting::createNew(link, "through the link").isEmpty());
        QCOMPARE(contentOf(target), QByteArray("mine"));

        const QString dangling = pathIn(QStringLiteral("dangling.txt"));
        const QString nowhere = pathIn(QStringLiteral("nowhere.txt"));
        // QFile::exists follows links and reports this one as absent, so a check of that kind
        // before writing would not be enough. A plain open for creation would make nowhere.txt
        // through the link.
        QVERIFY(QFile::link(nowhere, dangling));
        QVERIFY(!FileWriting::createNew(dangling, "through the link").isEmpty());
        QVERIFY(!QFile::exists(nowhere));
    }

    void privatePageFiles()
    {
        const QString temporary = SpecialFolders::temporary();
        // The dash in the pattern leaves out the shared folder, which is named by the bundle
        // identifier alone.
        const auto ownFolders = [&temporary]() {
            return QDir(temporary).entryList({Identity::bundleIdentifier() + QStringLiteral("-*")}, QDir::Dirs);
        };

        const PrivateFiles::Written shared = PrivateFiles::write(PrivateFiles::Folder::Shared, QStringLiteral("a.html"), "<p>a</p>");
        QCOMPARE(shared.error, QString());
        QCOMPARE(shared.folder, QDir(temporary).filePath(Identity::bundleIdentifier()));
        QCOMPARE(shared.file, QDir(shared.folder).filePath(QStringLiteral("a.html")));
        QCOMPARE(contentOf(shared.file), QByteArray("<p>a</p>"));
        QCOMPARE(modeOf(shared.folder), 0700);
        // The same name again is refused, never overwritten.
        QVERIFY(!PrivateFiles::write(PrivateFiles::Folder::Shared, QStringLiteral("a.html"), "<p>b</p>").error.isEmpty());
        QCOMPARE(contentOf(shared.file), QByteArray("<p>a</p>"));

        const PrivateFiles::Written first = PrivateFiles::write(PrivateFiles::Folder::Own, QStringLiteral("page.html"), "1");
        const PrivateFiles::Written second = PrivateFiles::write(PrivateFiles::Folder::Own, QStringLiteral("page.html"), "2");
        // The joined text is empty only when both writes succeeded. The same file name works twice
        // because each write gets its own folder.
        QCOMPARE(first.error + second.error, QString());
        QVERIFY(first.folder != second.folder);
        QCOMPARE(modeOf(first.folder), 0700);
        QCOMPARE(contentOf(second.file), QByteArray("2"));
        // Expects exactly the folders of the first and second write, so no others may exist
        // beforehand. The same count after the failed write shows that it left none.
        QCOMPARE(ownFolders().size(), 2);

        // A file that cannot be made takes its own folder along.
        const PrivateFiles::Written failed = PrivateFiles::write(PrivateFiles::Folder::Own, QStringLiteral("no/page.html"), "3");
        QVERIFY(!failed.error.isEmpty());
        QVERIFY(failed.file.isEmpty());
        QCOMPARE(ownFolders().size(), 2);
    }
};

MARVOLIN_TEST_MAIN(TestFileWriting)
#include "tst_filewriting.moc"
