#include "document/markdowndocument.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using Change = MarkdownDocument::DiskChange;
using Action = MarkdownDocument::DiskAction;
using Obstacle = MarkdownDocument::SaveObstacle;
using FileReading::Kind;
using FileReading::Look;

namespace {

QByteArray contents(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// A regular file as one look saw it.
Look file(quint64 inode, qint64 size, qint64 modifiedNs)
{
    Look look;
    look.kind = Kind::Regular;
    look.device = 1;
    look.inode = inode;
    look.size = size;
    look.modifiedNs = modifiedNs;
    return look;
}

Look through(Look look, const QString &target)
{
    look.isLink = true;
    look.linkTarget = target;
    return look;
}

Look ofKind(Kind kind)
{
    Look look;
    look.kind = kind;
    return look;
}

} // namespace

Q_DECLARE_METATYPE(Look)

// The document model alone, without a window, a page or an event loop: its
// text, what it makes of its file on disk, and saving, on real files.
class TestMarkdownDocument : public QObject
{
    Q_OBJECT

    QString m_folder;

    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnvironment::writeFile(QDir(m_folder).filePath(name), bytes);
    }

    // A document opened the way the main window opens one.
    static std::unique_ptr<MarkdownDocument> opened(const QString &path)
    {
        auto document = std::make_unique<MarkdownDocument>(path);
        document->load(OpenableFile::examine(path));
        return document;
    }

private Q_SLOTS:
    void init()
    {
        m_folder = QDir(TestEnvironment::home()).filePath(QStringLiteral("documents"));
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
    }

    // The text, its front matter in the block's order, and the changed state:
    // an exact comparison, edits applied as they come, and signals once each.
    void textAndChangedState()
    {
        const QString path = write(QStringLiteral("text.md"), "\xEF\xBB\xBF---\nzeta: 1\nalpha: \"two words\"\n---\n# Title\n");
        MarkdownDocument document(path);
        QSignalSpy loaded(&document, &MarkdownDocument::loaded);
        QSignalSpy edited(&document, &MarkdownDocument::textChanged);
        QSignalSpy modified(&document, &MarkdownDocument::modifiedChanged);
        QVERIFY(!document.hasBeenRead());
        QVERIFY(document.reload().applied);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(document.text(), QStringLiteral("---\nzeta: 1\nalpha: \"two words\"\n---\n# Title\n"));
        QVERIFY(document.byteOrderMark());
        QCOMPARE(document.frontMatter().metadata.keys(), (QStringList{"zeta", "alpha"}));
        QCOMPARE(document.frontMatter().metadata.value(QStringLiteral("alpha")), QStringLiteral("two words"));
        QCOMPARE(document.frontMatter().content, QStringLiteral("# Title\n"));
        QVERIFY(!document.isModified());
        QCOMPARE(modified.size(), 0);

        const QString original = document.text();
        document.setText(QString(original).replace(QStringLiteral("Title"), QStringLiteral("title")));
        QVERIFY(document.isModified());
        QCOMPARE(edited.size(), 1);
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.last().first().toBool(), true);
        document.setText(original);
        QVERIFY(!document.isModified());
        QCOMPARE(modified.size(), 2);

        // The editor's edits, as they happen: a letter typed makes the
        // document changed at once, and deleting it makes it unchanged again.
        const qsizetype at = original.indexOf(QStringLiteral("Title"));
        QVERIFY(document.applyEdits({{at, 0, QStringLiteral("A ")}}));
        QVERIFY(document.isModified());
        QCOMPARE(document.frontMatter().content, QStringLiteral("# A Title\n"));
        QCOMPARE(modified.size(), 3);
        QVERIFY(document.applyEdits({{at + 1, 1, QString()}, {at, 1, QString()}}));
        QCOMPARE(document.text(), original);
        QVERIFY(!document.isModified());
        QCOMPARE(edited.size(), 4);
        QCOMPARE(modified.size(), 4);
        // Edits that do not fit the text change nothing: the caller sets it whole.
        QVERIFY(!document.applyEdits({{0, 1, QStringLiteral("x")}, {original.size() + 5, 0, QStringLiteral("y")}}));
        QCOMPARE(document.text(), original);
        QCOMPARE(edited.size(), 4);

        MarkdownDocument untitled;
        QVERIFY(!untitled.reload().applied);
        QCOMPARE(untitled.diskChange(), Change::None);
    }

    // What a path shows now against the version read or saved.
    void compare_data()
    {
        QTest::addColumn<Look>("known");
        QTest::addColumn<Look>("now");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<int>("change");
        const Look read = file(7, 100, 1000);
        QTest::newRow("the same version") << read << read << false << int(Change::None);
        QTest::newRow("another length") << read << file(7, 120, 2000) << false << int(Change::Modified);
        QTest::newRow("a rewrite of the same length") << read << file(7, 100, 2000) << false << int(Change::Modified);
        QTest::newRow("replaced in the same second") << read << file(8, 100, 1000) << false << int(Change::Modified);
        QTest::newRow("now a link to another file") << read << through(file(9, 100, 1000), "/elsewhere/a.md") << false
                                                    << int(Change::Modified);
        QTest::newRow("gone") << read << ofKind(Kind::Missing) << false << int(Change::Gone);
        QTest::newRow("gone, and told") << read << ofKind(Kind::Missing) << true << int(Change::None);
        QTest::newRow("back after it was gone") << read << read << true << int(Change::Returned);
        QTest::newRow("a named pipe") << read << ofKind(Kind::Fifo) << false << int(Change::NotAFile);
        QTest::newRow("a device") << read << ofKind(Kind::Device) << false << int(Change::NotAFile);
        QTest::newRow("a folder") << read << ofKind(Kind::Folder) << false << int(Change::NotAFile);
        QTest::newRow("past the size limit") << read << file(7, 50 * 1024 * 1024, 2000) << false << int(Change::TooLarge);
        QTest::newRow("cannot be looked at") << read << ofKind(Kind::Unreadable) << false << int(Change::Unreadable);
    }
    void compare()
    {
        QFETCH(Look, known);
        QFETCH(Look, now);
        QFETCH(bool, gone);
        QFETCH(int, change);
        QCOMPARE(int(MarkdownDocument::compare(known, now, gone)), change);
    }

    // What the watch does about what happened to a real file since the
    // document read it: nothing, a quiet reload, a question, telling once
    // that it is gone, or a refusal to read; nothing at all while the
    // document writes.
    void watchAction_data()
    {
        QTest::addColumn<QString>("happening");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("writing");
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("action");
        const auto row = [](const char *name, const char *happening, bool edits, bool writing, Change change, Action action) {
            QTest::newRow(name) << QString::fromLatin1(happening) << edits << writing << int(change) << int(action);
        };
        row("untouched, edits", "untouched", true, false, Change::None, Action::Nothing);
        row("rewritten, same length", "rewritten", false, false, Change::Modified, Action::Reload);
        row("rewritten, edits", "rewritten", true, false, Change::Modified, Action::Ask);
        row("rewritten while writing", "rewritten", true, true, Change::Modified, Action::Nothing);
        row("replaced, same size and time", "replaced", false, false, Change::Modified, Action::Reload);
        row("touched, edits", "touched", true, false, Change::None, Action::Nothing);
        row("the same bytes renamed in, edits", "renamed in", true, false, Change::None, Action::Nothing);
        row("replaced by a link, edits", "linked", true, false, Change::Modified, Action::Ask);
        row("declined", "declined", true, false, Change::None, Action::Nothing);
        row("removed", "removed", false, false, Change::Gone, Action::TellGone);
        row("removed, edits", "removed", true, false, Change::Gone, Action::TellGone);
        row("removed and told", "told gone", false, false, Change::None, Action::Nothing);
        row("back after it was gone", "back", false, false, Change::Returned, Action::Reload);
        row("back, edits", "back", true, false, Change::Returned, Action::Ask);
        row("a named pipe, edits", "fifo", true, false, Change::NotAFile, Action::Refuse);
        row("a folder", "folder", false, false, Change::NotAFile, Action::Refuse);
        row("grown past the limit", "grown", false, false, Change::TooLarge, Action::Refuse);
        row("grown while writing", "grown", false, true, Change::TooLarge, Action::Nothing);
        row("its folder shut", "shut", false, false, Change::Unreadable, Action::Refuse);
    }
    void watchAction()
    {
        QFETCH(QString, happening);
        QFETCH(bool, edits);
        QFETCH(bool, writing);
        const QString folder = QDir(m_folder).filePath(QStringLiteral("watched"));
        const QString path = write(QStringLiteral("watched/file.md"), "# Read\n");
        const QString elsewhere = write(QStringLiteral("elsewhere.md"), "# Read\n");
        auto document = opened(path);
        if (edits)
            document->setText(QStringLiteral("# Mine\n"));
        const QByteArray native = QFile::encodeName(path);
        const QHash<QString, std::function<void()>> happenings{
            {QStringLiteral("untouched"), []() {}},
            {QStringLiteral("rewritten"), [&]() { TestEnvironment::rewriteFile(path, "# Two!\n", 10); }},
            {QStringLiteral("replaced"), [&]() {
                 // Another file of the same size and time takes the name.
                 struct stat original {};
                 QCOMPARE(::stat(native.constData(), &original), 0);
                 const QByteArray other = QFile::encodeName(write(QStringLiteral("watched/other.md"), "# Two!\n"));
                 const struct timespec times[2] = {original.st_atim, original.st_mtim};
                 QCOMPARE(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
                 QCOMPARE(::rename(other.constData(), native.constData()), 0);
             }},
            {QStringLiteral("touched"), [&]() {
                 const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
                 QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
             }},
            {QStringLiteral("renamed in"), [&]() {
                 const QByteArray other = QFile::encodeName(write(QStringLiteral("watched/other.md"), "# Read\n"));
                 QCOMPARE(::rename(other.constData(), native.constData()), 0);
             }},
            // The file linked to holds the same bytes: a link is a change of
            // its own.
            {QStringLiteral("linked"), [&]() { QVERIFY(QFile::remove(path) && QFile::link(elsewhere, path)); }},
            {QStringLiteral("declined"), [&]() {
                 TestEnvironment::rewriteFile(path, "# Two!\n", 10);
                 document->declineDiskVersion();
             }},
            {QStringLiteral("removed"), [&]() { QVERIFY(QFile::remove(path)); }},
            {QStringLiteral("told gone"), [&]() {
                 QVERIFY(QFile::remove(path));
                 document->markGone();
             }},
            {QStringLiteral("back"), [&]() {
                 QVERIFY(QFile::remove(path));
                 document->markGone();
                 write(QStringLiteral("watched/file.md"), "# Back\n");
             }},
            {QStringLiteral("fifo"), [&]() { QVERIFY(QFile::remove(path) && ::mkfifo(native.constData(), 0600) == 0); }},
            {QStringLiteral("folder"), [&]() { QVERIFY(QFile::remove(path) && QDir().mkdir(path)); }},
            {QStringLiteral("grown"), [&]() { QVERIFY(QFile(path).resize(50 * 1024 * 1024)); }},
            {QStringLiteral("shut"), [&]() { QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner)); }},
        };
        QVERIFY(happenings.contains(happening));
        happenings.value(happening)();
        Change change = Change::None;
        Action action = Action::Nothing;
        {
            // The shut folder stops only a user whom permissions stop.
            const TestEnvironment::UnprivilegedFileAccess unprivileged;
            change = document->diskChange();
            action = MarkdownDocument::decide(change, document->hasEdits(), writing);
        }
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QTEST(int(change), "change");
        QTEST(int(action), "action");
        // Looking never changed what the document holds.
        QCOMPARE(document->text(), edits ? QStringLiteral("# Mine\n") : QStringLiteral("# Read\n"));
    }

    // What stands in the way of writing over the document's own file.
    void saveObstacle_data()
    {
        QTest::addColumn<Look>("known");
        QTest::addColumn<Look>("now");
        QTest::addColumn<int>("obstacle");
        const Look read = file(7, 100, 1000);
        const Look linked = through(file(9, 100, 1000), "/elsewhere/a.md");
        QTest::newRow("the version read") << read << read << int(Obstacle::None);
        QTest::newRow("gone: made again") << read << ofKind(Kind::Missing) << int(Obstacle::None);
        QTest::newRow("rewritten, same length") << read << file(7, 100, 2000) << int(Obstacle::ChangedOnDisk);
        QTest::newRow("replaced") << read << file(8, 100, 1000) << int(Obstacle::ChangedOnDisk);
        QTest::newRow("became a link") << read << linked << int(Obstacle::BecameLink);
        QTest::newRow("the link read through") << linked << linked << int(Obstacle::None);
        QTest::newRow("the link leads elsewhere") << linked << through(file(9, 100, 1000), "/other/b.md") << int(Obstacle::LinkMoved);
        QTest::newRow("the link became a file") << linked << file(9, 100, 1000) << int(Obstacle::ChangedOnDisk);
        QTest::newRow("a named pipe") << read << ofKind(Kind::Fifo) << int(Obstacle::NotAFile);
    }
    void saveObstacle()
    {
        QFETCH(Look, known);
        QFETCH(Look, now);
        QFETCH(int, obstacle);
        QCOMPARE(int(MarkdownDocument::saveObstacle(known, now)), obstacle);
    }

    // Another program rewrites the file, keeping its length: the document
    // sees a change, a save would ask, and a declined version is not
    // reported again until the file changes once more.
    void outsideChangeThenSave()
    {
        const QString path = write(QStringLiteral("outside.md"), "one");
        auto document = opened(path);
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->diskChange(), Change::None);
        document->setText(QStringLiteral("mine"));
        TestEnvironment::rewriteFile(path, "two", 10);
        QCOMPARE(document->diskChange(), Change::Modified);
        QCOMPARE(MarkdownDocument::decide(document->diskChange(), document->hasEdits(), false), Action::Ask);
        QCOMPARE(document->saveObstacle(), Obstacle::ChangedOnDisk);
        QVERIFY(!document->isSavedAs(path));

        document->declineDiskVersion();
        QCOMPARE(document->diskChange(), Change::None);
        TestEnvironment::rewriteFile(path, "three", 20);
        QCOMPARE(document->diskChange(), Change::Modified);

        // The user overwrote: that write is the version known from then on.
        QSignalSpy saved(document.get(), &MarkdownDocument::saved);
        QCOMPARE(document->save(path), QString());
        QCOMPARE(contents(path), QByteArray("mine"));
        QCOMPARE(saved.size(), 1);
        QVERIFY(!document->isModified());
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->saveObstacle(), Obstacle::None);
        QVERIFY(document->isSavedAs(path));

        // Without edits the new version is read quietly.
        TestEnvironment::rewriteFile(path, "four", 30);
        QCOMPARE(MarkdownDocument::decide(document->diskChange(), document->hasEdits(), false), Action::Reload);
        QVERIFY(document->reload().applied);
        QCOMPARE(document->text(), QStringLiteral("four"));
        QCOMPARE(document->diskChange(), Change::None);
    }

    // The same bytes again, touched or written anew by write-and-rename (as
    // sync tools and checkouts do), are the version read or saved: the watch
    // sees no change and a save no conflict. Other bytes of the same length
    // are a change.
    void sameBytesAgain()
    {
        const QString path = write(QStringLiteral("synced.md"), "# Synced\n");
        const QByteArray native = QFile::encodeName(path);
        auto document = opened(path);
        document->setText(QStringLiteral("# Synced, edited\n"));
        const auto touch = [&native](int secondsAhead) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + secondsAhead, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
        };
        const auto renameIn = [&](const QByteArray &bytes) {
            const QByteArray other = QFile::encodeName(write(QStringLiteral("synced.tmp"), bytes));
            QCOMPARE(::rename(other.constData(), native.constData()), 0);
        };

        touch(10);
        QCOMPARE(document->saveObstacle(), Obstacle::None);
        QCOMPARE(document->diskChange(), Change::None);
        renameIn("# Synced\n");
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->saveObstacle(), Obstacle::None);
        renameIn("# Sunced\n");
        QCOMPARE(document->diskChange(), Change::Modified);
        QCOMPARE(document->saveObstacle(), Obstacle::ChangedOnDisk);

        // The bytes saved are the version from then on.
        QCOMPARE(document->save(path), QString());
        touch(20);
        renameIn("# Synced, edited\n");
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->saveObstacle(), Obstacle::None);
        QVERIFY(!document->isModified());
    }

    // A file another program brings to hold the text as it stands becomes
    // the version read (its byte-order mark with it): the document holds
    // nothing its file lacks, and the text, which the panes show already, is
    // not read into them again. A file that holds anything else is not taken.
    void fileThatComesToHoldTheText()
    {
        const QString path = write(QStringLiteral("matched.md"), "one\n");
        auto document = opened(path);
        QSignalSpy loaded(document.get(), &MarkdownDocument::loaded);
        QSignalSpy matched(document.get(), &MarkdownDocument::fileMatched);
        QSignalSpy modified(document.get(), &MarkdownDocument::modifiedChanged);
        document->setText(QStringLiteral("mine\n"));
        // Its line endings are part of what a save writes.
        for (const QByteArray &other : {QByteArray("theirs\n"), QByteArray("mine\r\n")}) {
            TestEnvironment::rewriteFile(path, other, 10);
            QVERIFY(!document->takeFileIfSame());
            QVERIFY(document->isModified());
        }

        TestEnvironment::rewriteFile(path, "\xEF\xBB\xBFmine\n", 20);
        QVERIFY(document->takeFileIfSame());
        QVERIFY(!document->isModified());
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->savedText(), QStringLiteral("mine\n"));
        QVERIFY(document->byteOrderMark());
        QCOMPARE(modified.size(), 2);
        QCOMPARE(matched.size(), 1);

        // The same bytes again are no change at all; other bytes of the same
        // text, without edits, are read the same way (the mark goes).
        TestEnvironment::rewriteFile(path, "\xEF\xBB\xBFmine\n", 30);
        QCOMPARE(document->diskChange(), Change::None);
        TestEnvironment::rewriteFile(path, "mine\n", 40);
        QCOMPARE(document->diskChange(), Change::Modified);
        QVERIFY(document->reload().applied);
        QCOMPARE(document->diskChange(), Change::None);
        QVERIFY(!document->byteOrderMark());
        QCOMPARE(matched.size(), 2);
        QVERIFY(loaded.isEmpty());
    }

    // A file deleted while open: told once, the document counts as changed,
    // and saving makes the file again; a file that comes back is a change.
    void deletion()
    {
        const QString path = write(QStringLiteral("deleted.md"), "# Kept\n");
        auto document = opened(path);
        QSignalSpy gone(document.get(), &MarkdownDocument::fileGone);
        QSignalSpy modified(document.get(), &MarkdownDocument::modifiedChanged);
        QVERIFY(QFile::remove(path));
        QCOMPARE(document->diskChange(), Change::Gone);
        document->markGone();
        document->markGone();
        QCOMPARE(gone.size(), 1);
        QCOMPARE(modified.size(), 1);
        QVERIFY(document->isModified() && !document->hasEdits());
        QCOMPARE(document->diskChange(), Change::None);
        QCOMPARE(document->saveObstacle(), Obstacle::None);
        QVERIFY(!document->isSavedAs(path));
        // A reload of a missing file changes nothing.
        QVERIFY(!document->reload().applied);
        QCOMPARE(document->text(), QStringLiteral("# Kept\n"));

        QCOMPARE(document->save(path), QString());
        QCOMPARE(contents(path), QByteArray("# Kept\n"));
        QVERIFY(!document->isModified() && !document->isGone());

        QVERIFY(QFile::remove(path));
        document->markGone();
        write(QStringLiteral("deleted.md"), "# Back\n");
        QCOMPARE(document->diskChange(), Change::Returned);
        QVERIFY(document->reload().applied);
        QVERIFY(!document->isModified());
    }

    // The path swapped for a link to a file in another folder: a save asks
    // first; once written through, the link is what the document knows.
    void linkSwap()
    {
        const QString path = write(QStringLiteral("swapped.md"), "# Mine\n");
        const QString elsewhere = TestEnvironment::writeFile(QDir(m_folder).filePath(QStringLiteral("other/target.md")), "# Theirs\n");
        auto document = opened(path);
        document->setText(QStringLiteral("# Mine, edited\n"));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(elsewhere, path));
        QCOMPARE(document->saveObstacle(), Obstacle::BecameLink);
        QCOMPARE(document->diskChange(), Change::Modified);
        QCOMPARE(contents(elsewhere), QByteArray("# Theirs\n"));

        QCOMPARE(document->save(path), QString());
        QCOMPARE(contents(elsewhere), QByteArray("# Mine, edited\n"));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(document->saveObstacle(), Obstacle::None);

        const QString third = TestEnvironment::writeFile(QDir(m_folder).filePath(QStringLiteral("third.md")), "# Third\n");
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(third, path));
        QCOMPARE(document->saveObstacle(), Obstacle::LinkMoved);
    }

    // A named pipe or a device in the file's place is refused without
    // blocking, told once, and the text stays.
    void namedPipeAndDevice()
    {
        const QString path = write(QStringLiteral("pipe.md"), "# Text\n");
        auto document = opened(path);
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(document->diskChange(), Change::NotAFile);
        QCOMPARE(document->saveObstacle(), Obstacle::NotAFile);
        // Nobody writes into the pipe: a reading that opened it would wait
        // for ever.
        const MarkdownDocument::Reading reading = document->reload();
        QVERIFY(!reading.applied);
        QCOMPARE(reading.result.verdict, OpenableFile::Verdict::NotAFile);
        QVERIFY(OpenableFile::message(reading.result, path, OpenableFile::Purpose::Reload)
                    .explanation.contains(QStringLiteral("named pipe")));
        QCOMPARE(document->text(), QStringLiteral("# Text\n"));
        QCOMPARE(document->diskChange(), Change::None);
        // The text is now nowhere but here: closing must ask to save it.
        QVERIFY(document->isGone() && document->isModified());

        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        QCOMPARE(document->diskChange(), Change::NotAFile);
        QCOMPARE(document->reload().result.verdict, OpenableFile::Verdict::NotAFile);
        QCOMPARE(document->text(), QStringLiteral("# Text\n"));

        QCOMPARE(OpenableFile::examine(path).verdict, OpenableFile::Verdict::NotAFile);
    }

    // A reload applies the rules of opening: a file grown past the limit is
    // not read (and the watch never starts to), binary data is refused, text
    // that is not UTF-8 is read with a warning.
    void reloadFollowsTheRulesOfOpening()
    {
        const QString path = write(QStringLiteral("grown.md"), "# Small\n");
        auto document = opened(path);
        {
            QFile grown(path);
            QVERIFY(grown.resize(50 * 1024 * 1024));
        }
        QCOMPARE(document->diskChange(), Change::TooLarge);
        const MarkdownDocument::Reading large = document->reload();
        QCOMPARE(large.result.verdict, OpenableFile::Verdict::TooLarge);
        QVERIFY(large.result.bytes.isEmpty());
        QVERIFY(OpenableFile::message(large.result, path, OpenableFile::Purpose::Reload).explanation.contains(QStringLiteral("50.0 MB")));
        QCOMPARE(document->text(), QStringLiteral("# Small\n"));
        QCOMPARE(document->diskChange(), Change::None);

        TestEnvironment::rewriteFile(path, QByteArray("bin\0ary", 7), 10);
        QCOMPARE(document->reload().result.verdict, OpenableFile::Verdict::NotText);
        QCOMPARE(document->text(), QStringLiteral("# Small\n"));

        TestEnvironment::rewriteFile(path, "caf\xe9\n", 20);
        const MarkdownDocument::Reading latin = document->reload();
        QVERIFY(latin.applied);
        QCOMPARE(latin.result.verdict, OpenableFile::Verdict::OpenNotUtf8);
        QCOMPARE(document->text(), QStringLiteral("caf\uFFFD\n"));
    }

    // A save refused by a read-only folder names the folder; one stopped by a
    // full disk leaves the old file whole. Either way the edit stays.
    void failedSavesKeepTheEdit()
    {
        const QString folder = QDir(m_folder).filePath(QStringLiteral("locked"));
        const QString path = write(QStringLiteral("locked/notes.md"), "# Old\n");
        auto document = opened(path);
        document->setText(QStringLiteral("# New\n"));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
        QString refused;
        {
            const TestEnvironment::UnprivilegedFileAccess unprivileged;
            refused = document->save(path);
        }
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY2(refused.contains(QStringLiteral("\"%1\" is read-only").arg(folder)), qPrintable(refused));
        QCOMPARE(contents(path), QByteArray("# Old\n"));
        QVERIFY(document->isModified());

        document->setText(QString(500, QLatin1Char('x')));
        const QString full = TestEnvironment::withSmallFileLimit([&]() { return document->save(path); });
        QVERIFY(!full.isEmpty());
        QCOMPARE(contents(path), QByteArray("# Old\n"));
        QVERIFY(document->isModified());
        QCOMPARE(document->text(), QString(500, QLatin1Char('x')));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.md")});
    }

    // Save As moves the document to its new file.
    void saveAsMovesTheDocument()
    {
        MarkdownDocument document;
        QSignalSpy moved(&document, &MarkdownDocument::pathChanged);
        document.setText(QStringLiteral("# Fresh\n"));
        const QString target = QDir(m_folder).filePath(QStringLiteral("fresh.md"));
        QCOMPARE(document.save(target), QString());
        QCOMPARE(document.path(), target);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toString(), target);
        QCOMPARE(document.diskChange(), Change::None);
        QVERIFY(document.isSavedAs(target));
        QVERIFY(!document.isSavedAs(target + QStringLiteral(".copy")));
    }
};

MARVOLIN_TEST_MAIN(TestMarkdownDocument)
#include "tst_markdowndocument.moc"
