/*
 * Runs FileReading::look and FileReading::read against real things on disk: a regular file, links,
 * a named pipe, a folder, a device and a socket. A table feeds the same path to both calls and
 * compares the kind, the error text and the bytes. Later tests cover the size limit and the
 * equality of looks, which has to fail once the path leads to something else. The fixtures share
 * one folder under the test home, and names are cleared before a file, link or pipe is made there
 * again.
 */
#include "platform/filereading.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder on every call, so a caller can create the returned name straight away. The name
// itself is not created.
QString pathIn(const QString &name)
{
    const QString folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("reading"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// Removing first means a link left at the path is replaced rather than written through, and a
// rewrite makes a new file. By default a failed check here only leaves this helper: the test is
// marked failed, but its caller carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// A file is looked at before it is read, and nothing but a regular file is
// read: nothing here may block, whatever stands at the path.
class TestFileReading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty error column means success: the test then expects the text of file.md, and
    // otherwise no bytes at all.
    void readsOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("followLinks");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");

        const QString file = pathIn(QStringLiteral("file.md"));
        writeFile(file, "# Title\n");
        const QString fifo = pathIn(QStringLiteral("fifo.md"));
        // mkfifo and QFile::link both fail when the name is taken, so whatever an earlier run left
        // is removed first.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString link = pathIn(QStringLiteral("link.md"));
        QFile::remove(link);
        QVERIFY(QFile::link(file, link));
        const QString linkToFifo = pathIn(QStringLiteral("linktofifo.md"));
        QFile::remove(linkToFifo);
        QVERIFY(QFile::link(fifo, linkToFifo));
        const QString folder = pathIn(QStringLiteral("folder.md"));
        QDir().mkpath(folder);

        using K = FileReading::Kind;
        QTest::newRow("regular") << file << true << int(K::Regular) << QString();
        QTest::newRow("link followed") << link << true << int(K::Regular) << QString();
        // The link was made with the absolute path of file.md, and that is the target the message
        // has to quote.
        QTest::newRow("link not followed") << link << false << int(K::Link)
                                           << QStringLiteral("It is a link to \"%1\", not a file.").arg(file);
        QTest::newRow("missing") << pathIn(QStringLiteral("none.md")) << true << int(K::Missing)
                                 << QStringLiteral("The file does not exist.");
        QTest::newRow("folder") << folder << true << int(K::Folder) << QStringLiteral("It is a folder, not a file.");
        QTest::newRow("fifo") << fifo << true << int(K::Fifo)
                              << QStringLiteral("It is a named pipe (FIFO), not a file.");
        // With links followed, the kind is that of the target. Opening a pipe for plain reading
        // waits for a writer, and none ever comes here, so the kind has to be known first.
        QTest::newRow("link to a fifo") << linkToFifo << true << int(K::Fifo)
                                        << QStringLiteral("It is a named pipe (FIFO), not a file.");
        // /dev/zero never reaches an end, so a reader that waited for one would not return.
        QTest::newRow("device") << QStringLiteral("/dev/zero") << true << int(K::Device)
                                << QStringLiteral("It is a device, not a file.");
    }

    void readsOnlyRegularFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, followLinks);
        QFETCH(int, kind);
        QFETCH(QString, error);

        const FileReading::Look look = FileReading::look(path, followLinks);
        QCOMPARE(int(look.kind), kind);
        // The limit of 1024 is far above the 8 bytes of the regular file, so it plays no part in
        // these rows.
        const FileReading::Contents contents = FileReading::read(path, 1024, followLinks);
        QCOMPARE(contents.error, error);
        QCOMPARE(contents.bytes, error.isEmpty() ? QByteArray("# Title\n") : QByteArray());
        QVERIFY(!contents.tooLarge);
    }

    void aSocketIsRefused()
    {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = pathIn(QStringLiteral("socket.md"));
        // Listening creates the socket at the path. The server has to stay in scope until the
        // read, because closing it removes the socket.
        QVERIFY(server.listen(path));
        QCOMPARE(FileReading::read(path, 1024).error, QStringLiteral("It is a socket, not a file."));
    }

    // The limit holds however the file's size was measured.
    void aFileOverTheLimitIsNotRead()
    {
        const QString path = pathIn(QStringLiteral("big.md"));
        writeFile(path, QByteArray(101, 'x'));
        // The limit is inclusive: 101 bytes are too large for a limit of 100 but are read in full
        // with 101. Being too large is reported by its own flag, with an empty error, and the look
        // still gives the real size.
        const FileReading::Contents over = FileReading::read(path, 100);
        QVERIFY(over.tooLarge);
        QVERIFY(over.error.isEmpty());
        QVERIFY(over.bytes.isEmpty());
        QCOMPARE(over.look.size, 101);
        const FileReading::Contents at = FileReading::read(path, 101);
        QVERIFY(!at.tooLarge);
        QCOMPARE(at.bytes.size(), 101);
    }

    // A look tells one version of a file from another: rewritten with the
    // same length, replaced by another file, or replaced by a link.
    void looksTellVersionsApart()
    {
        const QString path = pathIn(QStringLiteral("versions.md"));
        writeFile(path, "aaaa");
        const FileReading::Look first = FileReading::look(path);
        QCOMPARE(FileReading::look(path), first);
        QCOMPARE(FileReading::read(path, 100).look, first);

        // The same length, a moment later: only the time tells.
        struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
        writeFile(path, "bbbb");
        // Sets the modification time to one second after the epoch, so it differs from the first
        // look whatever the clock's resolution. UTIME_OMIT leaves the access time alone.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        QVERIFY(!(FileReading::look(path) == first));

        const FileReading::Look second = FileReading::look(path);
        const QString other = pathIn(QStringLiteral("other.md"));
        writeFile(other, "bbbb");
        // The other file gets the same bytes and the same modification time as the second version,
        // so neither can tell the two apart once the link is in place.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0) == 0);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(other, path));
        const FileReading::Look linked = FileReading::look(path);
        QVERIFY(linked.isLink);
        QCOMPARE(linked.linkTarget, other);
        QVERIFY(!(linked == second));
    }
};

MARVOLIN_TEST_MAIN(TestFileReading)
#include "tst_filereading.moc"
