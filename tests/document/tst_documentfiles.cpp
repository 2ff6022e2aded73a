/*
 * Checks that text survives decoding and encoding with its byte order mark, and that the
 * pinned-files list keeps its rules both as a plain JSON string and in the stored settings. The
 * list rules are tried first on strings passed in and returned, without touching the settings. The
 * last test then runs its steps in a fixed order on one stored list, where each check depends on
 * the writes before it.
 */
#include "document/documenttext.h"
#include "document/pinnedfiles.h"
#include "platform/identity.h"
#include "platform/settingsprovider.h"

#include "testenvironment.h"

#include <QFile>
#include <QtTest>

// What a document keeps of its file's bytes, and the pinned-files list.
class TestDocumentFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The mark is reported as a flag and left out of the text, so encode has to be told to write
    // it again. CR LF passes through unchanged.
    void byteOrderMark()
    {
        const DocumentText::Decoded marked = DocumentText::decode("\xEF\xBB\xBF# T\xC3\xA9tel\r\n");
        QVERIFY(marked.byteOrderMark);
        QCOMPARE(marked.text, QStringLiteral("# T\u00e9tel\r\n"));
        QCOMPARE(DocumentText::encode(marked.text, true), QByteArray("\xEF\xBB\xBF# T\xC3\xA9tel\r\n"));
        const DocumentText::Decoded plain = DocumentText::decode("plain");
        QVERIFY(!plain.byteOrderMark);
        QCOMPARE(DocumentText::encode(plain.text, false), QByteArray("plain"));
    }

    void pinnedList_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("pin");
        QTest::addColumn<QString>("after");

        QTest::newRow("pin into an empty list") << "[]" << true << R"(["/d/a.md"])";
        // "/d/./a.md" names the same file as "/d/a.md", so both old entries give way to one at the
        // front.
        QTest::newRow("pin an entry already there: one, first")
            << R"(["/d/b.md","/d/a.md","/d/./a.md"])" << true << R"(["/d/a.md","/d/b.md"])";
        QTest::newRow("unpin keeps the others and entries naming no file")
            << R"(["/d/b.md","/d/a.md","relative.md","/d/c.md"])" << false << R"(["/d/b.md","relative.md","/d/c.md"])";
        QTest::newRow("a list that is no array reads as empty") << R"({"x":1})" << true << R"(["/d/a.md"])";
    }

    void pinnedList()
    {
        QFETCH(QString, list);
        QFETCH(bool, pin);
        const QString after = PinnedFiles::assigned(list, QStringLiteral("/d/a.md"), pin);
        QTEST(after, "after");
        QCOMPARE(PinnedFiles::contains(after, QStringLiteral("/d/a.md")), pin);
    }

    // Pinning goes through the settings file, and a change made to that file
    // from outside shows at the next question.
    void pinnedThroughSettings()
    {
        const QString file = QStringLiteral("/tmp/pinned-test.md");
        QVERIFY(!PinnedFiles::isPinned(file));
        PinnedFiles::setPinned(file, true);
        QVERIFY(PinnedFiles::isPinned(file));
        QVERIFY(!PinnedFiles::isPinned(QString()));
        // A second provider on the same identifier plays the outside program that reads and
        // rewrites the list.
        SettingsProvider other(Identity::bundleIdentifier());
        QCOMPARE(other.Lookup(QStringLiteral("pinnedFiles"), QString()), QStringLiteral(R"(["/tmp/pinned-test.md"])"));
        other.setValue(QStringLiteral("pinnedFiles"), QStringLiteral(R"(["/tmp/another-name.md"])"));
        QVERIFY(!PinnedFiles::isPinned(file));
        // Pinning an empty path must leave the stored list as it is.
        PinnedFiles::setPinned(QString(), true);
        QCOMPARE(other.Lookup(QStringLiteral("pinnedFiles"), QString()), QStringLiteral(R"(["/tmp/another-name.md"])"));
    }
};

MARVOLIN_TEST_MAIN(TestDocumentFiles)
#include "tst_documentfiles.moc"
