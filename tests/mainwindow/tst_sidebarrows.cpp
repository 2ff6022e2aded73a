/*
 * Calls the functions that decide what the main window shows and opens, and compares their answers
 * with fixed expectations. Text and geometry cases pass plain values, except that the hit areas
 * are measured on a real list, to get the width left beside a scroll bar. File cases build real
 * files, folders, links and a fifo under the test home and pass on their paths. A slot with a
 * _data partner runs once for each row of that partner's table.
 */
#include "document/openablefile.h"
#include "mainwindow/folderwalk.h"
#include "mainwindow/sidebarrows.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTreeView>
#include <QtTest>

#include <sys/stat.h>

using SidebarRows::Kind;
using SidebarRows::RowState;

// The window-free decisions of the main window: row texts, the title's
// shortening, the icon hit areas, folders and what a file handed over may be.
class TestSidebarRows : public QObject
{
    Q_OBJECT

private:
    // Stands outside the slots section because Qt Test looks for its tests among the private
    // slots.
    QString folder(const QString &name)
    {
        const QString path = QDir(TestEnvironment::home()).filePath(name);
        // Clears what an earlier caller or run left behind; a leftover fifo, for example, would
        // make mkfifo() fail in openableFiles().
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

private Q_SLOTS:
    void rowLabels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("file") << "/docs/notes.md" << "notes.md";
        QTest::newRow("index") << "/docs/guide/index.md" << "guide \u203A index.md";
        // The file name is matched without regard to letter case, but the label keeps its
        // spelling.
        QTest::newRow("index in capitals") << "/docs/guide/Index.MD" << "guide \u203A Index.MD";
        QTest::newRow("untitled") << "" << "Untitled Document";
    }
    void rowLabels()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(SidebarRows::rowLabel(path), label);
    }

    void shortening_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("shortened");
        // The budget includes the ellipsis: 9 leaves four characters on each side. With 8, the
        // seven that remain are split three and three, so the result is one shorter than allowed.
        QTest::newRow("9") << 9 << "abcd\u2026ghij";
        QTest::newRow("8") << 8 << "abc\u2026hij";
        QTest::newRow("3") << 3 << "a\u2026j";
        QTest::newRow("1") << 1 << "\u2026";
        // Even a budget of 0 gives the ellipsis, so the result can be one character over.
        QTest::newRow("0") << 0 << "\u2026";
        // The text has ten characters, so it fits exactly and stays whole.
        QTest::newRow("10") << 10 << "abcdefghij";
    }
    void shortening()
    {
        QFETCH(int, budget);
        QFETCH(QString, shortened);
        QCOMPARE(SidebarRows::shortenString(QStringLiteral("abcdefghij"), budget), shortened);
    }

    // One character per pixel: a path that fits still loses its middle,
    // one that does not is cut one step past the first fit.
    void shorteningToWidth()
    {
        // Stands in for font metrics: a text is as wide as its number of characters.
        const auto oneEach = [](const QString &text) { return int(text.size()); };
        // The path has 14 characters and comes back with 13, six on each side of the ellipsis,
        // although 460 would hold it all.
        QCOMPARE(SidebarRows::shortenToWidth(QStringLiteral("/Users/me/a.md"), 460, oneEach), QStringLiteral("/Users\u2026e/a.md"));
        const QString shortened = SidebarRows::shortenToWidth(QString(40, QLatin1Char('x')), 20, oneEach);
        QVERIFY(shortened.size() <= 20);
        QVERIFY(shortened.contains(QChar(0x2026)));
    }

    // The bands from the right edge of the list's usable width: the close
    // box between 17 and 9 points in, the pin left of it, or at the edge
    // when pinned. With the scroll bar shown, the usable width is what the
    // real list leaves beside the style's scroll bar.
    void hitAreas_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("scrollBar");
        // Both lists hold distances from the right edge of the usable width. They name those of
        // the distances tried in hitAreas() that must hit, in the same falling order.
        QTest::addColumn<QList<int>>("closeHits");
        QTest::addColumn<QList<int>>("pinHits");
        // The pin's band runs from 42 to 26 and the close box's from 17 to 9, so between them lies
        // a gap where a press hits neither.
        QTest::newRow("unpinned") << int(Kind::Document) << false << true << false << QList<int>{17, 9} << QList<int>{42, 35, 27, 26};
        // Without a close box the pin takes its place at the edge, from 24 to 8.
        QTest::newRow("pinned") << int(Kind::Document) << true << true << false << QList<int>{} << QList<int>{24, 18, 17, 9, 8};
        // The same distances as without a scroll bar, because they count from the narrower usable
        // width.
        QTest::newRow("scroll bar") << int(Kind::Document) << false << true << true << QList<int>{17, 9} << QList<int>{42, 35, 27, 26};
        QTest::newRow("pinned, scroll bar") << int(Kind::Document) << true << true << true << QList<int>{}
                                            << QList<int>{24, 18, 17, 9, 8};
        QTest::newRow("read-only") << int(Kind::Document) << false << false << false << QList<int>{} << QList<int>{};
        QTest::newRow("heading") << int(Kind::Heading) << false << true << false << QList<int>{} << QList<int>{};
        QTest::newRow("home") << int(Kind::Home) << false << true << false << QList<int>{} << QList<int>{};
    }
    void hitAreas()
    {
        QFETCH(int, kind);
        QFETCH(bool, pinned);
        QFETCH(bool, editable);
        QFETCH(bool, scrollBar);
        QFETCH(QList<int>, closeHits);
        QFETCH(QList<int>, pinHits);
        // A 200-point list as the sidebar has it, its scroll bar shown or not.
        QTreeView list;
        // A frame would take some of the 200 points away from the viewport and upset the width
        // expected below.
        list.setFrameShape(QFrame::NoFrame);
        list.setVerticalScrollBarPolicy(scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        list.resize(200, 300);
        // Shown before it is measured, so that the layout has given the scroll bar its room.
        list.show();
        const int width = list.viewport()->width();
        QCOMPARE(width, scrollBar ? 200 - list.verticalScrollBar()->width() : 200);
        // With a style whose scroll bar takes no room, the scroll bar rows would prove nothing, so
        // that fails here.
        QVERIFY(width < 200 || !scrollBar);

        const RowState row{Kind(kind), pinned, editable};
        QList<int> close, pin;
        // The distances lie on both sides of each band's ends, such as 43 and 42 or 9 and 8, so a
        // band that moves by one point changes a list.
        for (int inset : {60, 44, 43, 42, 35, 27, 26, 25, 24, 18, 17, 9, 8, 7}) {
            if (SidebarRows::isOverCloseIcon(row, width - inset, width))
                close << inset;
            if (SidebarRows::isOverPinIcon(row, width - inset, width))
                pin << inset;
        }
        QCOMPARE(close, closeHits);
        QCOMPARE(pin, pinHits);
    }

    // What is painted where matches what is hit.
    void paintedIconsMatchTheirHitAreas()
    {
        const SidebarRows::CellLayout unpinned = SidebarRows::cellLayout({Kind::Document, false, true}, 0, 200, 30, QSize(12, 14));
        // Icons are centred in the row's height of 30: the box, 14 high, starts at 8, and the pin,
        // 16 high, at 7.
        QCOMPARE(unpinned.close, QRect(182, 8, 10, 14));
        // The pin starts at 158, which is 42 points in from 200, just where its hit area starts.
        QCOMPARE(unpinned.pin, QRect(158, 7, 16, 16));
        // The text starts 16 points after the icon's width: 12 + 16 here, and 16 + 16 for Home
        // below.
        QCOMPARE(unpinned.textX, 28);
        // From 28, the 114 points available end at 142, which leaves 16 before the pin.
        QCOMPARE(unpinned.available, 200 - 86);
        const SidebarRows::CellLayout pinned = SidebarRows::cellLayout({Kind::Document, true, true}, 0, 200, 30, QSize(12, 14));
        QVERIFY(pinned.close.isEmpty());
        QCOMPARE(pinned.pin, QRect(176, 7, 16, 16));
        const SidebarRows::CellLayout home = SidebarRows::cellLayout({Kind::Home, false, true}, 0, 200, 30, QSize(16, 14));
        QCOMPARE(home.textX, 32);
        // No icons to spare room for: 32 + 160 ends at 192, 8 points short of the edge.
        QCOMPARE(home.available, 200 - 40);
    }

    // Breadth-first, every file, and a link back to an ancestor ends.
    void folderWalk()
    {
        const QString root = folder(QStringLiteral("walk"));
        TestEnvironment::writeFile(root + QStringLiteral("/b.md"), "b");
        TestEnvironment::writeFile(root + QStringLiteral("/a.txt"), "a");
        TestEnvironment::writeFile(root + QStringLiteral("/sub/deep/d.md"), "d");
        TestEnvironment::writeFile(root + QStringLiteral("/sub/c.md"), "c");
        TestEnvironment::writeFile(root + QStringLiteral("/sub/index.md"), "a sub-folder's index means nothing");
        // Followed without a check, this link would lead from the root back into itself without
        // end.
        QVERIFY(QFile::link(root, root + QStringLiteral("/sub/deep/loop")));
        // A second way into the same folder, whose files must still be listed once, under "sub".
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/sub-again")));
        QStringList relative;
        for (const QString &file : FolderWalk::collect(root))
            relative << QDir(root).relativeFilePath(file);
        // The files of a folder come sorted by name, a.txt ahead of b.md though written after it,
        // and those of deeper folders follow.
        QCOMPARE(relative, (QStringList{"a.txt", "b.md", "sub/c.md", "sub/index.md", "sub/deep/d.md"}));
        // Only the folder itself is searched, so the index file in "sub" does not count for the
        // root.
        QCOMPARE(FolderWalk::indexFile(root), QString());
        QCOMPARE(FolderWalk::indexFile(root + QStringLiteral("/sub")), root + QStringLiteral("/sub/index.md"));
    }

    // What a user may hand over by mistake.
    void openableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("says");
        using V = OpenableFile::Verdict;
        QTest::newRow("text") << "a.md" << QByteArray("# Title\n") << int(V::Open) << "";
        QTest::newRow("empty") << "empty.md" << QByteArray() << int(V::Open) << "";
        QTest::newRow("missing") << "missing.md" << QByteArray("<none>") << int(V::Missing) << "does not exist";
        QTest::newRow("folder") << "folder.md" << QByteArray("<folder>") << int(V::Folder) << "is a folder";
        QTest::newRow("fifo") << "fifo.md" << QByteArray("<fifo>") << int(V::NotAFile) << "is not a file";
        // The length is given because the bytes include zeros, at which a plain C string would
        // end.
        QTest::newRow("binary") << "binary.md" << QByteArray("PK\x03\x04\0\0\x14", 7).repeated(30000) << int(V::NotText)
                                << "not a text file";
        // The byte \xe9 would have to be followed by continuation bytes in UTF-8, and a line break
        // is none.
        QTest::newRow("latin-1") << "latin.md" << QByteArray("caf\xe9\n") << int(V::OpenNotUtf8) << "not valid UTF-8";
        // The division rounds down, so the file has 20971518 bytes, two short of 20 * 1024 * 1024,
        // and is still shown as 20.0 MB.
        QTest::newRow("too large") << "large.md" << QByteArray("# big\n").repeated(20 * 1024 * 1024 / 6) << int(V::TooLarge)
                                   << "too large to open (20.0 MB)";
    }
    void openableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, verdict);
        QFETCH(QString, says);
        const QString base = folder(QStringLiteral("handed"));
        const QString path = QDir(base).filePath(name);
        if (content == "<folder>")
            QDir().mkpath(path);
        else if (content == "<fifo>")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (content != "<none>")
            TestEnvironment::writeFile(path, content);
        // The fifo has no writer, so an ordinary blocking open for reading would hang here.
        const OpenableFile::Result result = OpenableFile::examine(path);
        QCOMPARE(int(result.verdict), verdict);
        // Bytes come back just when the verdict lets the file open and there is content; the empty
        // file opens without any.
        QCOMPARE(result.bytes.isEmpty(), !OpenableFile::opens(result.verdict) || content.isEmpty());
        if (!says.isEmpty())
            QVERIFY2(OpenableFile::message(result, path).message.contains(says), qPrintable(OpenableFile::message(result, path).message));
    }

    // A file its user may not read, also when the tests run as root (who
    // reads every file): the file is looked at, and its bits refuse it.
    void unreadableFile()
    {
        const QString path = TestEnvironment::writeFile(folder(QStringLiteral("locked")) + QStringLiteral("/locked.md"), "x");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        // Made after the file is written and its bits are set, and given a name so that it lasts
        // until examine() has run.
        const TestEnvironment::UnprivilegedFileAccess unprivileged;
        const OpenableFile::Result result = OpenableFile::examine(path);
        // Learning a file's kind takes no read permission on it, so the look succeeds although the
        // verdict is Unreadable.
        QCOMPARE(result.look.kind, FileReading::Kind::Regular);
        QCOMPARE(result.verdict, OpenableFile::Verdict::Unreadable);
    }
};

MARVOLIN_TEST_MAIN(TestSidebarRows)
#include "tst_sidebarrows.moc"
