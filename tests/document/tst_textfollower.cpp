#include "document/textfollower.h"

#include "editor/textbuffer.h"
#include "preview/frontmatter.h"

#include "testenvironment.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

using Edits = QList<EditorText::Edit>;
Q_DECLARE_METATYPE(Edits)

namespace {

// The followers' copy of the text: what they had, with the change applied.
QString followed(QString had, const TextFollower::Change &change)
{
    return had.replace(change.start, change.removed, change.inserted);
}

} // namespace

// The one follower of a document's text, on a buffer alone (no page, no
// window): what it hands the followers, and when.
class TestTextFollower : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The edits since the followers last had the text come as one span that
    // takes their copy to the text as it stands; a span never cuts a
    // character in two.
    void oneSpan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<bool>("lineFeedsOnly");
        const QString text = QStringLiteral("# Title\n\nbody\n");
        QTest::newRow("keys at one place") << text << Edits{{13, 0, "a"}, {14, 0, "b"}} << 13 << 0 << "ab" << true;
        QTest::newRow("a key taken back") << text << Edits{{13, 0, "a"}, {14, 0, "b"}, {14, 1, ""}} << 13 << 0 << "a" << true;
        QTest::newRow("keys at both ends") << text << Edits{{0, 0, "a"}, {15, 0, "z"}} << 0 << 14 << "a# Title\n\nbody\nz" << true;
        QTest::newRow("a deletion, then keys inside it") << text << Edits{{2, 5, ""}, {2, 0, "New"}} << 2 << 5 << "New" << true;
        QTest::newRow("a line ending typed") << text << Edits{{9, 0, "\r\n"}} << 9 << 0 << "\r\n" << false;
        QTest::newRow("a text with carriage returns") << "a\r\nb" << Edits{{4, 0, "c"}} << 4 << 0 << "c" << false;
        QTest::newRow("a key between the halves of a character")
            << QStringLiteral("a\U0001F600b") << Edits{{2, 0, "x"}} << 1 << 2 << QStringLiteral("\xD83Dx\xDE00") << true;
    }
    void oneSpan()
    {
        QFETCH(QString, text);
        QFETCH(Edits, edits);
        TextBuffer buffer;
        buffer.setText(text);
        TextFollower follower(&buffer, 60000);
        QSignalSpy follows(&follower, &TextFollower::follow);
        for (const EditorText::Edit &edit : edits)
            QVERIFY(buffer.apply({edit}));
        QVERIFY(follower.isBehind());
        QVERIFY(follows.isEmpty());
        follower.flush();
        QVERIFY(!follower.isBehind());
        QCOMPARE(follows.size(), 1);
        const auto change = follows.first().first().value<TextFollower::Change>();
        QTEST(int(change.start), "start");
        QTEST(int(change.removed), "removed");
        QTEST(change.inserted, "inserted");
        QTEST(change.lineFeedsOnly, "lineFeedsOnly");
        QCOMPARE(followed(text, change), buffer.text());
        // Nothing more waits.
        follower.flush();
        QCOMPARE(follows.size(), 1);
    }

    // The followers take the edits a pause after the last one, once; a text
    // they took whole leaves nothing waiting.
    void pause()
    {
        TextBuffer buffer;
        buffer.setText(QStringLiteral("one"));
        TextFollower follower(&buffer, 50);
        QSignalSpy follows(&follower, &TextFollower::follow);
        QVERIFY(buffer.apply({{3, 0, QStringLiteral(" two")}}));
        QVERIFY(buffer.apply({{7, 0, QStringLiteral(" three")}}));
        QVERIFY(follows.wait(TestEnvironment::waitLimitMs));
        QCOMPARE(follows.first().first().value<TextFollower::Change>().inserted, QStringLiteral(" two three"));
        QVERIFY(!follows.wait(200));

        buffer.setText(QStringLiteral("read again"));
        follower.caughtUp();
        QVERIFY(!follower.isBehind());
        QVERIFY(!follows.wait(200));
        QCOMPARE(follows.size(), 1);
    }

    // The preview's copy of the body follows the text's changes: a change
    // after the front matter is the same change of the body, shifted by the
    // block; the body a change elsewhere makes is worked out from the whole
    // text. Random keys, deletions and pastes over texts with a block, with
    // none, and with an opening fence never closed.
    void bodyFollowsTheText()
    {
        QRandomGenerator random(75);
        const QStringList texts{QStringLiteral("---\ntitle: Zoo\n---\n\n# Zoo\n\nanimals\n"), QStringLiteral("# Zoo\n\nanimals\n"),
                                QStringLiteral("---\nnot closed\n\nanimals\n")};
        const QStringList pieces{"a", "\n", "-", "---", "\n---\n", " ", "x: y\n", "# H\n"};
        int inBody = 0;
        for (const QString &start : texts) {
            TextBuffer buffer;
            buffer.setText(start);
            TextFollower follower(&buffer, 60000);
            QString body = FrontMatter::extractFrontmatter(start).content;
            connect(&follower, &TextFollower::follow, this, [&](const TextFollower::Change &change) {
                const std::optional<qsizetype> at = change.lineFeedsOnly ? FrontMatter::bodyStart(buffer.text(), change.start)
                                                                         : std::nullopt;
                if (at) {
                    body.replace(change.start - *at, change.removed, change.inserted);
                    ++inBody;
                } else {
                    body = FrontMatter::extractFrontmatter(buffer.text()).content;
                }
            });
            for (int round = 0; round < 300; ++round) {
                for (int edit = random.bounded(1, 4); edit > 0; --edit) {
                    const qsizetype at = random.bounded(int(buffer.size()) + 1);
                    const qsizetype removed = random.bounded(3) == 0 ? random.bounded(int(buffer.size() - at) + 1) / 4 : 0;
                    QVERIFY(buffer.apply({{at, removed, pieces.at(random.bounded(int(pieces.size())))}}));
                }
                follower.flush();
                QCOMPARE(body, FrontMatter::extractFrontmatter(buffer.text()).content);
            }
        }
        // Most changes lie in the body and travel alone.
        QVERIFY2(inBody > 300, qPrintable(QString::number(inBody)));
    }
};

MARVOLIN_TEST_MAIN(TestTextFollower)
#include "tst_textfollower.moc"
