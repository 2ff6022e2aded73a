/*
 * Checks the way file arguments travel from one launch of the program to another. The arguments
 * are joined into one tail, which is split at blanks into tokens that keep their quotes and
 * escapes; the tokens are then turned into files, and the files into messages that each end in a
 * zero byte. Most tests take one stage alone, while the round trips join them, so quoting on one
 * side must match unquoting on the other.
 */
#include "app/commandline.h"

#include "testenvironment.h"

#include <QDir>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseArguments_data()
    {
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QStringList>("tokens");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one path") << " /a/b.md" << QStringList{"/a/b.md"};
        QTest::newRow("two paths") << " /a/b.md /c/d.md" << QStringList{"/a/b.md", "/c/d.md"};
        QTest::newRow("quoted with blanks") << " \"/a/my file.md\" x" << QStringList{"\"/a/my file.md\"", "x"};
        // The backslash keeps the blank inside the token and stays there; forwardedFile removes it
        // later.
        QTest::newRow("escaped blank stays") << " /a/my\\ file.md" << QStringList{"/a/my\\ file.md"};
        QTest::newRow("escaped quote stays") << " a\\\"b" << QStringList{"a\\\"b"};
        QTest::newRow("blanks split again after quotes") << " \"a b\" c \"d e\"" << QStringList{"\"a b\"", "c", "\"d e\""};
        QTest::newRow("quote ends bare token") << " ab\"c d\"" << QStringList{"ab", "\"c d\""};
        // With no closing quote, the opening one is dropped and everything up to the end, blanks
        // included, is one token.
        QTest::newRow("unclosed quote") << " x \"/a/my file.md" << QStringList{"x", "/a/my file.md"};
        QTest::newRow("two quotes") << " \"\" y" << QStringList{"\"\"", "y"};
        // The two blanks before c make no empty token between them.
        QTest::newRow("tabs are not separators") << " a\tb  c" << QStringList{"a\tb", "c"};
    }

    void parseArguments()
    {
        QFETCH(QString, tail);
        QFETCH(QStringList, tokens);
        QCOMPARE(CommandLine::parseArguments(tail), tokens);
    }

    // The tail is built from the program's arguments and read back by the
    // tokenizer: a blank or a backslash in a path survives the round trip.
    void tailRoundTrip_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("forwarded");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("one file") << QStringList{"/docs/notes.md"} << "/docs/notes.md";
        // One file comes back, the first; everyFileIsForwarded covers lists.
        QTest::newRow("blank in name") << QStringList{"/docs/my notes.md", "/docs/b.md"} << "/docs/my notes.md";
        QTest::newRow("backslash in name") << QStringList{"/docs/a\\b.md"} << "/docs/a\\b.md";
        QTest::newRow("quote in name") << QStringList{"/docs/say \"hi\".md", "/docs/b.md"} << "/docs/say \"hi\".md";
        QTest::newRow("backslash at the end") << QStringList{"/docs/a\\"} << "/docs/a\\";
        QTest::newRow("non-ascii") << QStringList{QString::fromUtf8("/docs/Grüße.md")} << QString::fromUtf8("/docs/Grüße.md");
        // A single character is not taken for a file, so nativePath is empty.
        QTest::newRow("single character") << QStringList{"x"} << QString();
        // Resolved against the current folder, which must be the same here and in the test slot.
        QTest::newRow("relative") << QStringList{"notes.md"} << QDir::current().filePath("notes.md");
    }

    void tailRoundTrip()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, forwarded);
        const QString executable = QStringLiteral("/usr/local/bin/marvolin");
        const QStringList tokens = CommandLine::parseArguments(CommandLine::tail(executable, arguments));
        QCOMPARE(CommandLine::forwardedFile(tokens).nativePath(), forwarded);
    }

    void forwardedFile_data()
    {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("file");
        QTest::newRow("shell path") << QStringList{"/a/my\\ file\\(1\\).md", "x"} << "/a/my file(1).md";
        // Inside quotes a backslash is part of the name and is kept; just the quotes go.
        QTest::newRow("quoted native path") << QStringList{"\"/a/b\\c.md\""} << "/a/b\\c.md";
        QTest::newRow("empty quotes") << QStringList{"\"\""} << QString();
    }

    void forwardedFile()
    {
        QFETCH(QStringList, tokens);
        QFETCH(QString, file);
        QCOMPARE(CommandLine::forwardedFile(tokens).nativePath(), file);
    }

    // "Open With" on several files: each is forwarded, in order, one message
    // per file; a token that names no file is passed over.
    void everyFileIsForwarded()
    {
        const QString executable = QStringLiteral("/usr/local/bin/marvolin");
        const QStringList tokens = CommandLine::parseArguments(
            CommandLine::tail(executable, {QStringLiteral("/d/one.md"), QStringLiteral("x"), QStringLiteral("/d/two words.md")}));
        const QList<BookmarkedFolderItem> files = CommandLine::forwardedFiles(tokens);
        QCOMPARE(files.size(), 2);
        QCOMPARE(files.at(0).nativePath(), QStringLiteral("/d/one.md"));
        QCOMPARE(files.at(1).nativePath(), QStringLiteral("/d/two words.md"));
        // The length is given because of the zero bytes inside: 14 characters and a zero, then 21
        // and a zero, make 37.
        QCOMPARE(CommandLine::handOverMessages(files), QByteArray("load=/d/one.md\0load=/d/two\\ words.md\0", 37));
        // An empty list gives the focus message, not empty bytes.
        QCOMPARE(CommandLine::handOverMessages({}), CommandLine::handOverMessage({}));
    }

    void handOverMessage()
    {
        QCOMPARE(CommandLine::handOverMessage({}), QByteArray("focus=Nil\0", 10));
        // Sent as UTF-8 shell text: ü takes two bytes and the blank gains a backslash, so 17 bytes
        // and the closing zero make 18.
        QCOMPARE(CommandLine::handOverMessage(BookmarkedFolderItem::fromNativePath(QString::fromUtf8("/a/my ü.md"))),
                 QByteArray("load=/a/my\\ \xc3\xbc.md\0", 18));
    }
};

MARVOLIN_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
