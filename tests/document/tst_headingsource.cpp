/*
 * Checks the character offset that a lookup returns for an outline entry, given the Markdown text
 * and the outline as a JSON tree. Each row names an entry by id, and the expected offset is found
 * by searching the text for the heading together with what follows it.
 */
#include "document/headingsource.h"

#include "testenvironment.h"

#include <QJsonDocument>
#include <QtTest>

// Finding an outline entry's heading line in the source, among headings of
// the same text.
class TestHeadingSource : public QObject
{
    Q_OBJECT

    static QJsonObject node(int level, const QString &id, const QString &text, const QJsonArray &children = {})
    {
        return QJsonObject{{QStringLiteral("level"), level}, {QStringLiteral("id"), id}, {QStringLiteral("text"), text},
                           {QStringLiteral("children"), children}};
    }

private Q_SLOTS:
    void lineOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonArray>("tree");
        QTest::addColumn<QString>("id");
        // The line's text, or "" for none.
        QTest::addColumn<QString>("line");

        // Three entries share text and level, so only the id tells them apart; "setup-1" is the
        // second in tree order.
        const QJsonArray setups{node(1, "guide", "Guide", {node(2, "setup", "Setup"), node(2, "setup-1", "Setup"),
                                                             node(2, "setup-2", "Setup")})};
        // The first two headings start at offsets 9 and 24, the wanted one at 39.
        QTest::newRow("the third of one text")
            << "# Guide\n\n## Setup\n\none\n\n## Setup\n\ntwo\n\n## Setup\n\nthree\n" << setups << "setup-2" << "## Setup\n\nthree";
        QTest::newRow("closing signs, other letter case, indented")
            << "# Guide\n\n## Setup ##\n\none\n\n   ## SETUP\n\ntwo\n\n## setup\n" << setups << "setup-1" << "   ## SETUP\n\ntwo";
        // The backticks inside the tilde fence do not close it, so the heading count starts after
        // both blocks.
        QTest::newRow("fenced code holds no headings")
            << "# Guide\n\n```md\n## Setup\n```\n\n~~~\n## Setup\n```\n~~~\n\n## Setup\n\none\n"
               "\n## Setup\n\ntwo\n\n## Setup\n"
            << setups << "setup-1" << "## Setup\n\ntwo";
        QTest::newRow("a level of its own")
            << "# Guide\n\n### Setup\n\n## Setup\n\none\n\n## Setup\n\n## Setup\n" << setups << "setup" << "## Setup\n\none";
        // The underlined heading is not counted, leaving two lines for three entries. Taking the
        // second would land on the wrong heading, so the answer is -1.
        QTest::newRow("fewer lines than entries (one underlined)")
            << "# Guide\n\nSetup\n-----\n\n## Setup\n\none\n\n## Setup\n\ntwo\n" << setups << "setup-1" << "";
        QTest::newRow("an id the tree lacks") << "# Guide\n\n## Setup\n" << setups << "setup-9" << "";
    }

    void lineOf()
    {
        QFETCH(QString, text);
        QFETCH(QJsonArray, tree);
        QFETCH(QString, id);
        QFETCH(QString, line);
        // Every row asks for a level 2 "Setup" entry.
        const qsizetype at = HeadingSource::lineOf(text, tree, node(2, id, QStringLiteral("Setup")));
        if (line.isEmpty()) {
            QCOMPARE(at, qsizetype(-1));
        } else {
            QCOMPARE(at, text.indexOf(line));
            // Guards the row itself: if the expected text occurred twice, the first match would
            // prove nothing.
            QCOMPARE(text.indexOf(line, at + 1), qsizetype(-1));
        }
    }
};

MARVOLIN_TEST_MAIN(TestHeadingSource)
#include "tst_headingsource.moc"
