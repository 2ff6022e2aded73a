/*
 * Checks how line endings are recognised and replaced, using strings alone: a table drives
 * LineEndings::replaced, and a second test covers LineEndings::withLineFeeds.
 */
#include "platform/lineendings.h"

#include "testenvironment.h"

#include <QtTest>

class TestLineEndings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // CR LF is one ending, a CR or LF alone is one each, wherever they stand.
    void replaced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("result");
        QTest::newRow("mixed to line feeds") << "a\r\nb\rc\n\r\n" << "\n" << "a\nb\nc\n\n";
        // The first CR is not followed by LF, so it counts alone; the second pairs with the LF.
        // That makes two endings, not three.
        QTest::newRow("CR before CR LF: two endings") << "a\r\r\nb" << "\n" << "a\n\nb";
        QTest::newRow("LF CR: two endings") << "a\n\rb" << "\r\n" << "a\r\n\r\nb";
        QTest::newRow("at both ends") << "\rmid\r" << "\n" << "\nmid\n";
        QTest::newRow("to CR") << "a\nb\r\nc" << "\r" << "a\rb\rc";
        // The ending here is four visible characters, backslashes included, so the result grows
        // longer than the input.
        QTest::newRow("to a longer text") << "a\r\nb\n" << "\\r\\n" << "a\\r\\nb\\r\\n";
        QTest::newRow("none") << "one line" << "\r\n" << "one line";
        QTest::newRow("empty") << "" << "\n" << "";
    }

    void replaced()
    {
        QFETCH(QString, text);
        QFETCH(QString, ending);
        QTEST(LineEndings::replaced(text, ending), "result");
    }

    void withLineFeeds()
    {
        QCOMPARE(LineEndings::withLineFeeds(QStringLiteral("a\r\nb\rc\n\r\n")), QStringLiteral("a\nb\nc\n\n"));
        // A text that has only line feeds is handed back, not copied.
        const QString feeds = QStringLiteral("a\nb\n");
        // Compares addresses, not text: they are equal only while both strings share one buffer.
        QCOMPARE(LineEndings::withLineFeeds(feeds).constData(), feeds.constData());
    }
};

MARVOLIN_TEST_MAIN(TestLineEndings)
#include "tst_lineendings.moc"
