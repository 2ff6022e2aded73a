/*
 * Checks how a text is split into the pairs of its leading block and the body after it, and how
 * early the body's start can be known. Each test reads its rows from the matching _data function.
 * split() compares pairs and body, bodyStart() gives only a prefix's length as known and holds any
 * answer against the split's own body, and escapedQuotes() reads one value under both quote rules.
 */
#include "preview/frontmatter.h"

#include "testenvironment.h"

#include <QtTest>

using Metadata = FrontMatter::Pairs;
// Qt Test keeps column values in QVariants, which need the type declared before addColumn and
// QFETCH can use it.
Q_DECLARE_METATYPE(Metadata)

// The front matter split: which lines become pairs, and where the body starts.
class TestFrontMatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Metadata>("metadata");
        QTest::addColumn<QString>("content");

        const Metadata notes{{"title", "Notes"}, {"tags", "a, b"}};
        QTest::newRow("block with comment, blank line and quotes")
            << "---\ntitle: Notes\n# a comment\n\ntags: \"a, b\"\n---\n\n  Body text\n" << notes << "Body text\n";
        QTest::newRow("CRLF line endings come back as line feeds")
            << "---\r\ntitle: Notes\r\ntags: \"a, b\"\r\n---\r\n\r\nBody\r\nmore\r\n" << notes << "Body\nmore\n";
        // The hyphens on the second line open nothing, as a block has to start on the very first
        // line. Without a block even the CRLFs stay.
        QTest::newRow("no block: the text unchanged, line endings included")
            << "# Title\r\n---\r\nx: y\r\n" << Metadata() << "# Title\r\n---\r\nx: y\r\n";
        QTest::newRow("unclosed block: the text unchanged")
            << "---\r\ntitle: x\r\nbody" << Metadata() << "---\r\ntitle: x\r\nbody";
        // Three hyphens at the start of a line close the block, and whatever follows them belongs
        // to the body: the fourth hyphen here, "more" without its leading blank in the next row.
        QTest::newRow("closing line of four hyphens leaves one")
            << "---\na: 1\n----\nrest" << Metadata{{"a", "1"}} << "-\nrest";
        QTest::newRow("closing line with more after the hyphens")
            << "---\na: 1\n--- more\nbody" << Metadata{{"a", "1"}} << "more\nbody";
        QTest::newRow("opening line of four hyphens")
            << "----\na: 1\n---\nbody" << Metadata{{"a", "1"}} << "body";
        QTest::newRow("colons in a value: split at the first")
            << "---\nurl: http://host:80/a:b\n---\nb" << Metadata{{"url", "http://host:80/a:b"}} << "b";
        // Quotes go only as a pair of the same kind around the value: 'it''s' keeps its inner two,
        // "a' keeps both, and a single ' is too short to be a pair.
        QTest::newRow("one pair of matching quotes dropped")
            << "---\nsingle: 'it''s'\nmixed: \"a'\nlone: '\nempty: \"\"\n---\nb"
            << Metadata{{"single", "it''s"}, {"mixed", "\"a'"}, {"lone", "'"}, {"empty", ""}} << "b";
        QTest::newRow("duplicate key: the later value")
            << "---\nk: first\nk: second\n---\nb" << Metadata{{"k", "second"}} << "b";
        QTest::newRow("pairs keep the block's order, a repeated key its first place")
            << "---\nzeta: 1\nalpha: 2\nzeta: 3\nmid: 4\n---\nb" << Metadata{{"zeta", "3"}, {"alpha", "2"}, {"mid", "4"}} << "b";
        // Indentation is dropped, so name becomes a key beside author, which keeps an empty value;
        // "- item" has no colon and gives no pair.
        QTest::newRow("nested lines read flat, lines without colon ignored")
            << "---\nauthor:\n  name: Ann\n  - item\n---\nb" << Metadata{{"author", ""}, {"name", "Ann"}} << "b";
        QTest::newRow("closing line right after the opening line")
            << "---\n---\nbody" << Metadata() << "body";
    }

    void split()
    {
        QFETCH(QString, text);
        QFETCH(Metadata, metadata);
        QFETCH(QString, content);
        const FrontMatter result = FrontMatter::extractFrontmatter(text);
        // Keys are compared first, so a missing or misplaced key shows by itself before the values
        // come in.
        QCOMPARE(result.metadata.keys(), metadata.keys());
        QCOMPARE(result.metadata, metadata);
        QCOMPARE(result.content, content);
    }

    // Where the body starts when the text's first `known` units decide it,
    // and nothing when what follows them could still move it.
    void bodyStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("known");
        QTest::addColumn<int>("start");
        const QString block = QStringLiteral("---\na: 1\n---\n\n  body\n");
        // The fences and the pair take units 0 to 12, a line feed and two blanks 13 to 15, so body
        // is 16.
        const int body = int(block.indexOf(QLatin1String("body")));
        QTest::newRow("no block: the whole text") << "# Title\n---\nbody" << 5 << 0;
        // One unit is enough here: a text that starts with x cannot open with a fence, so the body
        // starts at 0 whatever follows.
        QTest::newRow("no block from the first unit on") << "x---\n---\n" << 1 << 0;
        // Two hyphens may still become three, so neither answer is certain yet.
        QTest::newRow("too short to tell a fence") << "--\nbody" << 2 << -1;
        QTest::newRow("nothing known") << "# Title" << 0 << -1;
        QTest::newRow("a change in the body") << block << body + 2 << body;
        // The 16 known units end in blanks. If more blanks followed, the body would start later,
        // so 16 is not certain until its first character is known.
        QTest::newRow("a change at the body's first character") << block << body << -1;
        QTest::newRow("a change in the blanks before the body") << block << body - 1 << -1;
        QTest::newRow("a change in the block") << block << 6 << -1;
        QTest::newRow("a change right after the closing fence") << block << 12 << -1;
        QTest::newRow("an opening fence not closed before the change") << "---\nbody\nmore" << 10 << -1;
        QTest::newRow("four hyphens open a block too") << "----\na: 1\n---\nbody" << 17 << 14;
    }
    void bodyStart()
    {
        QFETCH(QString, text);
        QFETCH(int, known);
        QFETCH(int, start);
        const std::optional<qsizetype> found = FrontMatter::bodyStart(text, known);
        // A start is never negative, so -1 can stand for no answer in the table.
        QCOMPARE(found ? int(*found) : -1, start);
        // Where it is known, it is where the split puts the body.
        if (found)
            QVERIFY(text.mid(*found) == FrontMatter::extractFrontmatter(text).content);
    }

    // A document reads its own block's values with escapes resolved; the
    // preview's plain reading keeps them.
    void escapedQuotes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("escaped");

        QTest::newRow("escaped quotes inside double quotes")
            << "q: \"say \\\"hi\\\" now\"" << "say \\\"hi\\\" now" << "say \"hi\" now";
        QTest::newRow("single quotes resolve nothing") << "q: 'a \\\"b\\\"'" << "a \\\"b\\\"" << "a \\\"b\\\"";
        QTest::newRow("unquoted value keeps its backslashes") << "q: a\\\"b" << "a\\\"b" << "a\\\"b";
        // The two readings differ on a lone quote as well: the plain one keeps it as the value,
        // the escaped one gives an empty value.
        QTest::newRow("a lone double quote") << "q: \"" << "\"" << "";
        QTest::newRow("a lone single quote") << "q: '" << "'" << "";
    }

    void escapedQuotes()
    {
        QFETCH(QString, line);
        QFETCH(QString, plain);
        QFETCH(QString, escaped);
        // The line under test becomes the only pair of a closed block, so its value can be looked
        // up under q in both readings.
        const QString text = QStringLiteral("---\n") + line + QStringLiteral("\n---\nbody");
        QCOMPARE(FrontMatter::extractFrontmatter(text).metadata.value(QStringLiteral("q")), plain);
        QCOMPARE(FrontMatter::extractFrontmatter(text, FrontMatter::Quotes::Escaped).metadata.value(QStringLiteral("q")),
                 escaped);
    }
};

MARVOLIN_TEST_MAIN(TestFrontMatter)
#include "tst_frontmatter.moc"
