#include "document/notesfile.h"
#include "platform/filereading.h"

#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList titles(const QList<MarkdownNote> &notes)
{
    QStringList result;
    for (const MarkdownNote &note : notes)
        result << note.Title;
    return result;
}

} // namespace

// The notes side file: its name, its layout, appending, updating and removing,
// and what a damaged file does.
class TestNotesFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    QString side(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

private Q_SLOTS:
    void name_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("side");

        QTest::newRow("a space in the name") << "/docs/Chapter 1.md" << "/docs/Chapter 1.mdnotes";
        QTest::newRow("two dots: the last extension goes") << "/docs/archive.tar.md" << "/docs/archive.tar.mdnotes";
        QTest::newRow("no extension: the last character goes") << "/docs/README" << "/docs/READM.mdnotes";
        QTest::newRow("no file, no side file") << "" << "";
    }

    void name()
    {
        QFETCH(QString, document);
        QTEST(NotesFile::path(document), "side");
    }

    // The first note creates the file; a second goes after it; the layout is
    // expanded JSON, four spaces deep, members in their order.
    void addCreatesThenAppends()
    {
        const QString file = side(QStringLiteral("append.mdnotes"));
        MarkdownNote first(QStringLiteral("New Note"), QStringLiteral("Content"));
        first.ID = QStringLiteral("0190a3c4-0000-7000-8000-000000000001");
        QVERIFY(NotesFile::add(file, first).error.isEmpty());
        QCOMPARE(contents(file), QByteArray("[\n"
                                            "    {\n"
                                            "        \"id\": \"0190a3c4-0000-7000-8000-000000000001\",\n"
                                            "        \"title\": \"New Note\",\n"
                                            "        \"content\": \"Content\"\n"
                                            "    }\n"
                                            "]\n"));
        QVERIFY(NotesFile::add(file, MarkdownNote(QStringLiteral("Second"), QStringLiteral("two\n\"quoted\""))).error.isEmpty());
        const QList<MarkdownNote> notes = NotesFile::read(file);
        QCOMPARE(titles(notes), (QStringList{"New Note", "Second"}));
        QCOMPARE(notes.at(1).Content, QStringLiteral("two\n\"quoted\""));
        QCOMPARE(notes.at(0).ID, first.ID);
    }

    // Updating moves the note to the end; removing drops the first match by
    // id, ignoring letter case; a missing file stays missing.
    void updateAndRemove()
    {
        const QString file = side(QStringLiteral("update.mdnotes"));
        MarkdownNote a(QStringLiteral("A"), QString());
        MarkdownNote b(QStringLiteral("B"), QString());
        NotesFile::add(file, a);
        NotesFile::add(file, b);
        a.Title = QStringLiteral("A2");
        a.ID = a.ID.toUpper();
        QVERIFY(NotesFile::update(file, a).error.isEmpty());
        QCOMPARE(titles(NotesFile::read(file)), (QStringList{"B", "A2"}));
        QVERIFY(NotesFile::remove(file, b).error.isEmpty());
        QCOMPARE(titles(NotesFile::read(file)), QStringList{"A2"});
        NotesFile::remove(file, a);
        QCOMPARE(contents(file), QByteArray("[\n]\n"));

        const QString missing = side(QStringLiteral("missing.mdnotes"));
        NotesFile::update(missing, a);
        NotesFile::remove(missing, a);
        QVERIFY(!QFile::exists(missing));
    }

    // Reading takes what it can: defaults for absent members, and the notes
    // before an element that is not an object.
    void readDefaultsAndStops()
    {
        const QString file = TestEnvironment::writeFile(
            side(QStringLiteral("partial.mdnotes")),
            R"([{"id": "x", "title": "", "content": "c"}, {"content": "no title"}, "not a note", {"title": "late"}])");
        const QList<MarkdownNote> notes = NotesFile::read(file);
        QCOMPARE(titles(notes), (QStringList{"", "Untitled"}));
        QCOMPARE(notes.at(0).ID, QStringLiteral("x"));
        QCOMPARE(notes.at(1).ID.size(), 36);
        QVERIFY(NotesFile::read(side(QStringLiteral("none.mdnotes"))).isEmpty());
    }

    // A side file that holds no array is never overwritten: it is set aside
    // under a name of its own, and the note goes into a new file.
    void damagedFileIsKept()
    {
        const QString file = side(QStringLiteral("damaged.mdnotes"));
        for (const QByteArray &damage : {QByteArray(R"({"not": "a list"})"), QByteArray("no json at all")}) {
            TestEnvironment::writeFile(file, damage);
            QVERIFY(NotesFile::read(file).isEmpty());
            const NotesFile::Outcome outcome = NotesFile::add(file, MarkdownNote(QStringLiteral("Kept"), QString()));
            QVERIFY(outcome.error.isEmpty());
            QVERIFY(!outcome.keptAs.isEmpty());
            QCOMPARE(contents(outcome.keptAs), damage);
            QCOMPARE(titles(NotesFile::read(file)), QStringList{"Kept"});
        }
        QCOMPARE(QDir(m_folder.path()).entryList({QStringLiteral("damaged.mdnotes.damaged*")}).size(), 2);
    }

    void unwritableFolderIsReported()
    {
        const NotesFile::Outcome outcome = NotesFile::add(QStringLiteral("/proc/notes.mdnotes"), MarkdownNote(QStringLiteral("x"), QString()));
        QVERIFY(!outcome.error.isEmpty());
    }

    // A named pipe in the side file's place is refused without waiting on it
    // (nobody ever writes to this one), and stays what it is.
    void namedPipeIsRefused()
    {
        const QString pipe = side(QStringLiteral("pipe.mdnotes"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(NotesFile::read(pipe).isEmpty());
        const NotesFile::Outcome outcome = NotesFile::add(pipe, MarkdownNote(QStringLiteral("x"), QString()));
        QVERIFY2(outcome.error.contains(QStringLiteral("named pipe")), qPrintable(outcome.error));
        QCOMPARE(FileReading::look(pipe).kind, FileReading::Kind::Fifo);
    }

    // A side file that is a link, to a list of notes elsewhere or to a file
    // not made yet, is neither read nor written through: every change is
    // refused with the link named, and what it leads to stays as it was.
    void linksAreRefused_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("to a list of notes elsewhere") << true;
        QTest::newRow("to a file not made yet") << false;
    }
    void linksAreRefused()
    {
        QFETCH(bool, targetExists);
        const QString target = side(QStringLiteral("elsewhere/target.json"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        const QByteArray held = NotesFile::toText(QJsonArray{MarkdownNote(QStringLiteral("Theirs"), QString()).ToJSON()});
        if (targetExists)
            TestEnvironment::writeFile(target, held);
        const QString link = side(QStringLiteral("linked.mdnotes"));
        QFile::remove(link);
        QVERIFY(QFile::link(target, link));

        QVERIFY(NotesFile::read(link).isEmpty());
        const MarkdownNote mine(QStringLiteral("Mine"), QStringLiteral("text"));
        for (const NotesFile::Outcome &outcome : {NotesFile::add(link, mine), NotesFile::update(link, mine), NotesFile::remove(link, mine)}) {
            QCOMPARE(outcome.error, QStringLiteral("It is not used: it is a link to \"%1\".").arg(target));
            QVERIFY(outcome.keptAs.isEmpty());
        }
        QCOMPARE(contents(target), targetExists ? held : QByteArray("<missing>"));
        QCOMPARE(FileReading::look(link, false).kind, FileReading::Kind::Link);
    }
};

MARVOLIN_TEST_MAIN(TestNotesFile)
#include "tst_notesfile.moc"
