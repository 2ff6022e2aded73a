/*
 * Checks the plain-text functions behind the editor without any page. Qt Test runs the apply and
 * editorForm slots once for each row of their _data tables, while digest compares fixed values and
 * ranges directly. Offsets and lengths count UTF-16 units, as QString does.
 */
#include "editor/editortext.h"

#include "testenvironment.h"

#include <QtTest>

using EditorText::Edit;

Q_DECLARE_METATYPE(QList<Edit>)

// The editor's text as the host keeps it: edits applied in order, the check
// both sides compute, and the form a text takes in the editor.
class TestEditorText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void apply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Edit>>("edits");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("after");

        // An edit is position, units removed, text put in: "abc" becomes "axybc", then the unit at
        // 2 goes, leaving "axbc".
        QTest::newRow("insert, then remove what it put") << "abc" << QList<Edit>{{1, 0, "xy"}, {2, 1, ""}} << true << "axbc";
        QTest::newRow("at the very end") << "abc" << QList<Edit>{{3, 0, "!"}} << true << "abc!";
        QTest::newRow("replace all") << "abc" << QList<Edit>{{0, 3, "new"}} << true << "new";
        QTest::newRow("each edit counts on the text the last one left") << "ab" << QList<Edit>{{2, 0, "cd"}, {3, 1, ""}}
                                                                        << true << "abc";
        // The first edit alone would fit, giving "axbc", but 5 lies past its length of 4, so
        // neither is applied.
        QTest::newRow("past the end: nothing changes") << "abc" << QList<Edit>{{1, 0, "x"}, {5, 0, "y"}} << false << "abc";
        QTest::newRow("removing more than there is") << "abc" << QList<Edit>{{2, 2, ""}} << false << "abc";
        QTest::newRow("negative") << "abc" << QList<Edit>{{-1, 0, "x"}} << false << "abc";
    }

    void apply()
    {
        QFETCH(QString, text);
        QFETCH(QList<Edit>, edits);
        QFETCH(bool, fits);
        // Must come before apply, which changes the text and so its size.
        QCOMPARE(EditorText::fits(text.size(), edits), fits);
        QCOMPARE(EditorText::apply(text, edits), fits);
        // Refused rows are compared too, which shows that the text was left untouched.
        QTEST(text, "after");
    }

    // The page computes the same number over the same units (editor.js).
    void digest()
    {
        QCOMPARE(EditorText::digest(QString(), 0, 0), 2166136261u);
        QCOMPARE(EditorText::digest(QStringLiteral("a"), 0, 1), 0xe40c292cu);
        const QString text = QString::fromUtf8("x😀y");
        // The emoji is a surrogate pair at units 1 and 2; the end, 3, is exclusive.
        QCOMPARE(EditorText::digest(text, 1, 3), EditorText::digest(QString::fromUtf8("😀"), 0, 2));
        // These two emoji differ only in their second surrogate.
        QVERIFY(EditorText::digest(text, 0, 4) != EditorText::digest(QString::fromUtf8("x😁y"), 0, 4));
        // A range outside the text is cut to it.
        QCOMPARE(EditorText::digest(text, -5, 99), EditorText::digest(text, 0, text.size()));
    }

    void editorForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("held");

        QTest::newRow("line feeds stay") << "a\nb\n" << "a\nb\n";
        QTest::newRow("CR LF stays") << "a\r\nb\r\n" << "a\r\nb\r\n";
        QTest::newRow("mixed: the first ending throughout") << "a\r\nb\nc\rd" << "a\r\nb\r\nc\r\nd";
        // CR LF counts as one ending, so it becomes a single line feed.
        QTest::newRow("mixed, line feed first") << "a\nb\r\nc" << "a\nb\nc";
        QTest::newRow("no ending at all") << "single line" << "single line";
    }

    void editorForm()
    {
        QFETCH(QString, text);
        QTEST(EditorText::editorForm(text), "held");
    }
};

MARVOLIN_TEST_MAIN(TestEditorText)
#include "tst_editortext.moc"
