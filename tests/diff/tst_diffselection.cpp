// Which diff rows a pointer, key or menu selects, and what copying them gives,
// without a window.
#include "diff/diffselection.h"

#include "testenvironment.h"

namespace {

// Bounds the line steps in play() and the positions checked in selecting(); in arrows() a fetched
// column of the same name hides it.
constexpr qsizetype rowCount = 10;

// Plays `steps` on a new selection: "p3" presses row 3, "c3" presses it with
// Command, "s3" with Shift, "d3" drags over it, "a3" selects it alone, "l3"
// selects the line, "L3" adds the line, "A3" selects all of 3 rows.
DiffSelection play(const QString &steps)
{
    // The number after the letter may have several digits or a minus sign, as in "c12" or "L-1".
    // Just the line steps pass a row count, so "p12" can select a position beyond the rows, which
    // the arrow and text tests use.
    DiffSelection selection;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype row = step.mid(1).toLongLong();
        switch (step.at(0).unicode()) {
        case 'p': selection.press(row, false, false); break;
        case 'c': selection.press(row, true, false); break;
        case 's': selection.press(row, false, true); break;
        case 'd': selection.dragTo(row); break;
        case 'a': selection.selectAlone(row); break;
        case 'l': selection.selectLine(row, false, rowCount); break;
        case 'L': selection.selectLine(row, true, rowCount); break;
        case 'A': selection.selectAll(row); break;
        // A mistyped step ends the program instead of quietly testing a shorter sequence.
        default: qFatal("unknown step %s", qPrintable(step));
        }
    }
    return selection;
}

// With the default destination a moved row counts as having come here; pass DiffRange::MovedAway
// for one that left.
DiffRange row(DiffRange::ChangeTypes type, const QString &content, qint64 destination = 1)
{
    DiffRange range;
    range.Type = type;
    range.LineStart = 1;
    range.DestinationLineStart = destination;
    range.Content = content;
    return range;
}

} // namespace

class TestDiffSelection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The table fixes two things per sequence: the rows selected and the anchor, from which later
    // Shift presses and drags measure. An anchor of -1 means that there is none yet.
    void selecting_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QList<qsizetype>>("rows");
        QTest::addColumn<qsizetype>("anchor");
        using L = QList<qsizetype>;
        QTest::newRow("nothing") << "" << L{} << qsizetype(-1);
        QTest::newRow("press") << "p3 p5" << L{5} << qsizetype(5);
        QTest::newRow("shift: range from the anchor") << "p3 s6" << L{3, 4, 5, 6} << qsizetype(3);
        QTest::newRow("shift upwards") << "p6 s4" << L{4, 5, 6} << qsizetype(6);
        // The second Shift press replaces the first range instead of adding to it: 3 to 6 gives
        // way to 2 to 3, and the anchor stays at 3.
        QTest::newRow("shift again: from the same anchor") << "p3 s6 s2" << L{2, 3} << qsizetype(3);
        QTest::newRow("shift without an anchor is a press") << "s4" << L{4} << qsizetype(4);
        QTest::newRow("command adds and anchors") << "p1 c4" << L{1, 4} << qsizetype(4);
        // The anchor can be a row that is not selected: the last press takes row 1 out and still
        // anchors there.
        QTest::newRow("command removes and anchors") << "p1 c4 c1" << L{4} << qsizetype(1);
        // Shift drops what Command had added outside the range, so row 1 is gone.
        QTest::newRow("command, then shift") << "p1 c4 s6" << L{4, 5, 6} << qsizetype(4);
        QTest::newRow("drag from the anchor") << "p5 d2" << L{2, 3, 4, 5} << qsizetype(5);
        QTest::newRow("drag without an anchor") << "d3" << L{} << qsizetype(-1);
        QTest::newRow("alone") << "p2 s5 a8" << L{8} << qsizetype(8);
        QTest::newRow("all") << "p7 A4" << L{0, 1, 2, 3} << qsizetype(0);
        // Selecting all sets the anchor to 0 even when there is no row 0.
        QTest::newRow("all of no rows") << "p7 A0" << L{} << qsizetype(0);
        // Selecting a line leaves the anchor at 2, unlike "a", which moves it to the row it
        // selects.
        QTest::newRow("line keeps the anchor") << "p2 l7" << L{7} << qsizetype(2);
        QTest::newRow("line added") << "p2 L7" << L{2, 7} << qsizetype(2);
        // Rows run from 0 to 9, so both steps are ignored, and the plain one does not clear the
        // selection either.
        QTest::newRow("lines outside the rows") << "p2 l10 L-1" << L{2} << qsizetype(2);
    }

    void selecting()
    {
        QFETCH(QString, steps);
        QFETCH(QList<qsizetype>, rows);
        QFETCH(qsizetype, anchor);
        const DiffSelection selection = play(steps);
        QCOMPARE(selection.sortedRows(), rows);
        QCOMPARE(selection.anchor(), anchor);
        QCOMPARE(selection.count(), rows.size());
        QCOMPARE(selection.isEmpty(), rows.isEmpty());
        // Starts at -1 and includes rowCount, so the positions just outside the rows are asked for
        // too.
        for (qsizetype position = -1; position <= rowCount; ++position)
            QCOMPARE(selection.isSelected(position), rows.contains(position));
    }

    // Both targets are counted from the highest selected row, and -1 means that there is nowhere
    // to go.
    void arrows_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<qsizetype>("rowCount");
        QTest::addColumn<qsizetype>("down");
        QTest::addColumn<qsizetype>("up");
        QTest::newRow("nothing: first or last") << "" << rowCount << qsizetype(0) << qsizetype(9);
        QTest::newRow("one row") << "p3" << rowCount << qsizetype(4) << qsizetype(2);
        // Row 2 was pressed last and holds the anchor, yet the arrows start at 7 and give 8 and 6.
        QTest::newRow("from the highest") << "p7 c2" << rowCount << qsizetype(8) << qsizetype(6);
        QTest::newRow("last row stays down") << "p9" << rowCount << qsizetype(-1) << qsizetype(8);
        QTest::newRow("first row stays up") << "p0" << rowCount << qsizetype(1) << qsizetype(-1);
        // Position 12 is outside the 10 rows and counts as no selection, so down gives the first
        // row and up the last.
        QTest::newRow("only rows that are gone") << "p12" << rowCount << qsizetype(0) << qsizetype(9);
        QTest::newRow("no rows") << "p3" << qsizetype(0) << qsizetype(-1) << qsizetype(-1);
    }

    void arrows()
    {
        QFETCH(QString, steps);
        QFETCH(qsizetype, rowCount);
        QFETCH(qsizetype, down);
        QFETCH(qsizetype, up);
        const DiffSelection selection = play(steps);
        QCOMPARE(selection.arrowTarget(true, rowCount), down);
        QCOMPARE(selection.arrowTarget(false, rowCount), up);
    }

    // Each row copies with its marker, in row order; positions past the rows
    // are skipped.
    void text()
    {
        using Type = DiffRange::ChangeTypes;
        DiffRange fold = row(Type::Unchanged, QStringLiteral("3 hidden lines..."));
        // This line number is what makes the row a fold: its type is Unchanged, but its text
        // copies without the leading space of an unchanged row.
        fold.LineStart = DiffRange::FoldLine;
        const QList<DiffRange> rows{
            row(Type::Unchanged, QStringLiteral("same")),
            fold,
            row(Type::Added, QStringLiteral("new")),
            row(Type::Removed, QStringLiteral("old")),
            row(Type::Changed, QStringLiteral("edited")),
            row(Type::Moved, QStringLiteral("went"), DiffRange::MovedAway),
            row(Type::Moved, QStringLiteral("came")),
        };
        // The range is made upwards, from 6 to 0, yet the text must come out from the top down.
        // Position 12 lies past the 7 rows and adds neither text nor an empty line.
        const DiffSelection selection = play(QStringLiteral("p6 s0 c12"));
        // Newlines stand between the rows and not after the last. The two moved rows differ in
        // their destination alone, which decides the direction of the arrow.
        QCOMPARE(selection.text(rows), QStringLiteral(" same\n3 hidden lines...\n+new\n-old\n~edited\n\u2190went\n\u2192came"));
        QCOMPARE(play(QStringLiteral("p12")).text(rows), QString());
    }
};

MARVOLIN_TEST_MAIN(TestDiffSelection)
#include "tst_diffselection.moc"
