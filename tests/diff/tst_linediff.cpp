// The diff pane's rows: fixed examples, and the fast line diff checked against
// a plain table-and-backtrack version of the same recipe on many random texts.
#include "testenvironment.h"

#include "diff/linediff.h"

#include <QRandomGenerator>

using Type = DiffRange::ChangeTypes;

namespace {

// PartnerLine keeps its default here, so a row built this way equals a real one only where that
// row has no move partner.
DiffRange r(Type type, qint64 lineStart, qint64 destination, const QString &content)
{
    DiffRange range;
    range.Type = type;
    range.LineStart = lineStart;
    range.DestinationLineStart = destination;
    range.Content = content;
    return range;
}

// A moved row with its partner's line number.
DiffRange mv(qint64 lineStart, qint64 destination, const QString &content, qint64 partner)
{
    DiffRange range = r(Type::Moved, lineStart, destination, content);
    range.PartnerLine = partner;
    return range;
}

// A fold is an Unchanged row with LineStart -1, and its DestinationLineStart holds the fold's
// number, counted from 0, instead of a line.
DiffRange fold(qint64 number, const QString &content)
{
    return r(Type::Unchanged, -1, number, content);
}

// One text line for each row, so that a failing QCOMPARE prints the rows themselves, with the type
// as its number.
QString describe(const QList<DiffRange> &rows)
{
    QStringList out;
    for (const DiffRange &row : rows)
        out << QStringLiteral("%1 (%2,%3) \"%4\" %5")
                   .arg(int(row.Type))
                   .arg(row.LineStart)
                   .arg(row.DestinationLineStart)
                   .arg(row.Content)
                   .arg(row.PartnerLine);
    return out.join(QLatin1Char('\n'));
}

// The recipe written the plain way: the whole table, the backtrack, the joins
// by removal from the list, the moves by scanning from the top, the fold flags.
QList<DiffRange> naiveCompare(const QString &baseText, const QString &compareText)
{
    QList<DiffRange> rows;
    // Despite its name this lambda just normalises line endings. CR LF has to go first: with the
    // lone CR replaced first, "a\r\nb" would become "a\n\nb" and gain an empty line.
    const auto split = [](QString text) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text;
    };
    // Asked of the raw texts, because splitting an empty string still gives one empty line;
    // without these exits an empty side would count as a blank line.
    if (baseText.isEmpty() && compareText.isEmpty())
        return rows;
    if (compareText.isEmpty()) {
        const QStringList lines = split(baseText).split(QLatin1Char('\n'));
        for (int k = 0; k < lines.size(); ++k)
            rows << r(Type::Removed, k + 1, 0, lines[k]);
        return rows;
    }
    if (baseText.isEmpty()) {
        const QStringList lines = split(compareText).split(QLatin1Char('\n'));
        for (int k = 0; k < lines.size(); ++k)
            rows << r(Type::Added, 0, k + 1, lines[k]);
        return rows;
    }
    const QString base = split(baseText);
    const QString other = split(compareText);
    // Both texts are normalised by now, so CR LF against LF counts as equal, and k + 1 is the line
    // number on both sides.
    if (base == other) {
        const QStringList lines = base.split(QLatin1Char('\n'));
        for (int k = 0; k < lines.size(); ++k)
            rows << r(Type::Unchanged, k + 1, k + 1, lines[k]);
        return rows;
    }
    const QStringList B = base.split(QLatin1Char('\n'));
    const QStringList C = other.split(QLatin1Char('\n'));
    const int N = B.size(), M = C.size();
    int h = 0;
    // h counts the equal lines at the start. Both bounds matter: for "a\nb" against "a" the loop
    // ends at h = 1 because the second text has run out.
    while (h < N && h < M && B[h] == C[h])
        ++h;
    int t = 0;
    // t counts equal lines from the end without reaching into the h lines already taken. For
    // "a\na" against "a", h is 1 and M - 1 - t is 0, so t stays 0 and the one compare line is not
    // used twice.
    while (N - 1 - t >= h && M - 1 - t >= h && B[N - 1 - t] == C[M - 1 - t])
        ++t;
    // The middles that remain. They cannot both be empty, since equal texts have already returned.
    const int n = N - h - t, m = M - h - t;
    // Cell (i, j) is the length of the longest common subsequence of the first i base and first j
    // compare lines of the middles. Row 0 and column 0 stand for an empty side and stay 0.
    std::vector<qint64> table(size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](int i, int j) -> qint64 & { return table[size_t(i * (m + 1) + j)]; };
    // A match extends the diagonal by one, otherwise the better neighbour carries over. For b, c,
    // d against c, d, b the last cell is 2, for c and d, so b ends up as a removal and an
    // addition.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= m; ++j)
            at(i, j) = B[h + i - 1] == C[h + j - 1] ? at(i - 1, j - 1) + 1 : std::max(at(i - 1, j), at(i, j - 1));
    QList<DiffRange> back;
    int i = n, j = m;
    // Walks from the last cell back to (0, 0), so the rows come out bottom first. Once j is 0 the
    // remaining base lines are removals, and once i is 0 the remaining compare lines are
    // additions.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && B[h + i - 1] == C[h + j - 1]) {
            back << r(Type::Unchanged, h + i, h + j, B[h + i - 1]);
            --i, --j;
        } else if (i > 0 && (j == 0 || at(i - 1, j) > at(i, j - 1))) {
            // A removal needs a strictly larger cell, so a tie goes to the addition. As the walk
            // runs backwards, a tie puts removals above additions in the final order, where the
            // join below can find them.
            back << r(Type::Removed, h + i, h + j, B[h + i - 1]);
            --i;
        } else {
            // i is not lowered, so h + i is the last base line above the added row, or 0 if there
            // is none.
            back << r(Type::Added, h + i, h + j, C[h + j - 1]);
            --j;
        }
    }
    for (int k = 0; k < h; ++k)
        rows << r(Type::Unchanged, k + 1, k + 1, B[k]);
    for (int k = back.size() - 1; k >= 0; --k)
        rows << back[k];
    for (int k = 0; k < t; ++k)
        rows << r(Type::Unchanged, h + n + k + 1, h + m + k + 1, B[h + n + k]);

    // Joins a removal with the addition directly below it. After a join k stays, but the row is
    // now Changed, so a second addition is not swallowed: removed x1, removed x2, added y1, added
    // y2 become removed x1, changed x2 to y1, added y2.
    qsizetype last = rows.size() - 1, k = 0;
    while (k < last) {
        if (rows[k].Type == Type::Removed && rows[k + 1].Type == Type::Added) {
            rows[k].Type = Type::Changed;
            rows[k].Content += QStringLiteral("  ->  ") + rows[k + 1].Content;
            // The joined row keeps the removal's base line and takes the addition's compare line,
            // which must be copied before that row is dropped.
            rows[k].DestinationLineStart = rows[k + 1].DestinationLineStart;
            rows.removeAt(k + 1);
            // last follows the shrinking list; otherwise rows[k + 1] would run past the end.
            --last;
        } else {
            ++k;
        }
    }
    // Comes after the joins, so a line changed in place is no candidate. Each removal, from the
    // top, takes the first free addition above or below it; both become Moved, which keeps them
    // from pairing again.
    for (DiffRange &removed : rows) {
        if (removed.Type != Type::Removed)
            continue;
        // Read before the suffix is appended, and trimmed, so a line whose indentation changed
        // still pairs. Blank lines share the empty key.
        const QString key = removed.Content.trimmed();
        for (DiffRange &added : rows) {
            if (added.Type == Type::Added && added.Content.trimmed() == key) {
                removed.Type = added.Type = Type::Moved;
                removed.Content += QStringLiteral(" (Moved to line %1)").arg(added.DestinationLineStart);
                added.Content += QStringLiteral(" (Moved from line %1)").arg(removed.LineStart);
                // The removed row gives up its position in the compare text for the marker -2; the
                // line it went to stays in PartnerLine.
                removed.DestinationLineStart = -2;
                removed.PartnerLine = added.DestinationLineStart;
                added.PartnerLine = removed.LineStart;
                break;
            }
        }
    }
    return rows;
}

// open holds fold numbers. Open and closed folds are counted alike, from the top, so opening one
// does not renumber the others.
QList<DiffRange> naiveFold(const QList<DiffRange> &full, qint64 ctx, const QSet<qint64> &open)
{
    if (ctx < 0)
        return full;
    const qsizetype last = full.size() - 1;
    QList<bool> flagged(full.size(), false);
    // Marks each changed row and ctx rows on both sides, cut off at the ends of the list. With ten
    // rows, a change at index 4 and ctx 1, indexes 3 to 5 are marked, which leaves runs of 3 and
    // 4.
    for (qsizetype k = 0; k <= last; ++k)
        if (full[k].Type != Type::Unchanged)
            for (qsizetype f = std::max<qint64>(0, k - ctx); f <= std::min<qint64>(last, k + ctx); ++f)
                flagged[f] = true;
    QList<DiffRange> shown;
    qint64 f = 0;
    // The loop header has no step: a marked row moves k by one, an unmarked one moves it past its
    // whole run, so c is at least 1.
    for (qsizetype k = 0; k <= last;) {
        if (flagged[k]) {
            shown << full[k++];
            continue;
        }
        const qsizetype start = k;
        while (k <= last && !flagged[k])
            ++k;
        const qint64 c = k - start;
        // An open fold keeps its header row above its lines, while a closed one is the header
        // alone. A run of one line is folded too.
        if (open.contains(f)) {
            shown << fold(f, QStringLiteral("Collapse %1 context lines").arg(c));
            for (qsizetype x = start; x < k; ++x)
                shown << full[x];
        } else {
            shown << fold(f, QStringLiteral("%1 hidden lines...").arg(c));
        }
        ++f;
    }
    return shown;
}

// The rows shown: empty texts and texts equal but for line endings are never
// folded.
QList<DiffRange> naiveBuild(const QString &base, const QString &compare, qint64 ctx, const QSet<qint64> &open)
{
    const QList<DiffRange> full = naiveCompare(base, compare);
    QString b = base, c = compare;
    for (QString *text : {&b, &c}) {
        text->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text->replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    // Emptiness is asked of the raw texts, equality of the normalised ones. Without this exit
    // equal texts would have no marked row and, from width 0 up, collapse into a single fold.
    if (base.isEmpty() || compare.isEmpty() || b == c)
        return full;
    return naiveFold(full, ctx, open);
}

// No line ending follows the last number, so numbers(1, 10) has ten lines, not eleven.
QString numbers(int from, int to)
{
    QStringList lines;
    for (int k = from; k <= to; ++k)
        lines << QString::number(k);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot named without that ending. Expected rows are written by hand or come from the naive
// functions above.
class TestLineDiff : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void folding_data();
    void folding();
    void matchesPlainVersion_data();
    void matchesPlainVersion();
    void progress();
    void stopsWhenAsked();
    void largeInputsInBoundedWork();
    void movePairs_data();
    void movePairs();
    void widestText();
};

// Outside moves, a Removed or Added row carries its own line number on its side and, on the other
// side, the number of lines already passed there.
void TestLineDiff::rows_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("compare");
    QTest::addColumn<QList<DiffRange>>("expected");

    QTest::newRow("both empty") << QString() << QString() << QList<DiffRange>{};
    QTest::newRow("compare empty") << "a\nb" << QString()
                                   << QList<DiffRange>{r(Type::Removed, 1, 0, "a"), r(Type::Removed, 2, 0, "b")};
    // A final line ending opens one more, empty line, so "a\n" gives two rows.
    QTest::newRow("base empty") << QString() << "a\n"
                                << QList<DiffRange>{r(Type::Added, 0, 1, "a"), r(Type::Added, 0, 2, "")};
    QTest::newRow("trailing line ending added")
        << "a" << "a\n" << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), r(Type::Added, 1, 2, "")};
    QTest::newRow("only line endings differ")
        << "a\r\nb\rc" << "a\nb\nc"
        << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), r(Type::Unchanged, 2, 2, "b"), r(Type::Unchanged, 3, 3, "c")};
    QTest::newRow("letter case is an edit")
        << "a\nTitle\nc" << "a\ntitle\nc"
        << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), r(Type::Changed, 2, 2, "Title  ->  title"),
                            r(Type::Unchanged, 3, 3, "c")};
    // With nothing in common the removals come first, and just the touching pair x2 and y1 joins.
    QTest::newRow("no common line")
        << "x1\nx2" << "y1\ny2"
        << QList<DiffRange>{r(Type::Removed, 1, 0, "x1"), r(Type::Changed, 2, 1, "x2  ->  y1"), r(Type::Added, 2, 2, "y2")};
    // The lines are equal once trimmed, but they touch, so the join takes them before moves are
    // looked for. Of the four spaces after the arrow, two belong to the separator and two to the
    // new indentation.
    QTest::newRow("indentation change in place is a change")
        << "a\nb\nc" << "a\n  b\nc"
        << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), r(Type::Changed, 2, 2, "b  ->    b"), r(Type::Unchanged, 3, 3, "c")};
    // Each of the two rows names the other's line, both in its text and in PartnerLine.
    QTest::newRow("moved line")
        << "a\nb\nc\nd" << "a\nc\nd\nb"
        << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), mv(2, -2, "b (Moved to line 4)", 4),
                            r(Type::Unchanged, 3, 2, "c"), r(Type::Unchanged, 4, 3, "d"),
                            mv(4, 4, "b (Moved from line 2)", 2)};
    QTest::newRow("blank lines pair as a move")
        << "a\n\nb\nc\nd" << "a\nb\nc\n\nd"
        << QList<DiffRange>{r(Type::Unchanged, 1, 1, "a"), mv(2, -2, " (Moved to line 4)", 4),
                            r(Type::Unchanged, 3, 2, "b"), r(Type::Unchanged, 4, 3, "c"),
                            mv(4, 4, " (Moved from line 2)", 2), r(Type::Unchanged, 5, 5, "d")};
    QTest::newRow("upper removed line takes the one added line")
        << "x\na\nx\nb" << "a\nb\nx"
        << QList<DiffRange>{mv(1, -2, "x (Moved to line 3)", 3), r(Type::Unchanged, 2, 1, "a"),
                            r(Type::Removed, 3, 1, "x"), r(Type::Unchanged, 4, 2, "b"),
                            mv(4, 3, "x (Moved from line 1)", 1)};
}

void TestLineDiff::rows()
{
    QFETCH(QString, base);
    QFETCH(QString, compare);
    QFETCH(QList<DiffRange>, expected);
    // Each engine is forced in turn, since both must pick the same rows even where several
    // alignments are equally long.
    for (const auto engine : {LcsSteps::Engine::GreedyPaths, LcsSteps::Engine::BitParallel}) {
        const auto rows = LineDiff::compare(base, compare, {}, nullptr, engine);
        QVERIFY(rows);
        QCOMPARE(describe(*rows), describe(expected));
        // Equal texts fold nothing, whatever the width.
        if (!expected.isEmpty() && std::all_of(expected.begin(), expected.end(), [](const DiffRange &row) {
                return row.Type == Type::Unchanged;
            }))
            QCOMPARE(LineDiff::build({base, compare, 0, {}})->size(), expected.size());
    }
}

void TestLineDiff::folding_data()
{
    QTest::addColumn<qint64>("context");
    QTest::addColumn<QSet<qint64>>("open");
    QTest::addColumn<QList<DiffRange>>("expected");

    // The single change among the ten lines; the widths below are counted from it.
    const DiffRange changed = r(Type::Changed, 5, 5, "5  ->  five");
    const auto line = [](int k) { return r(Type::Unchanged, k, k, QString::number(k)); };
    QTest::newRow("width 1") << qint64(1) << QSet<qint64>{}
                             << QList<DiffRange>{fold(0, "3 hidden lines..."), line(4), changed, line(6),
                                                 fold(1, "4 hidden lines...")};
    QTest::newRow("width 1, first fold open")
        << qint64(1) << QSet<qint64>{0}
        << QList<DiffRange>{fold(0, "Collapse 3 context lines"), line(1), line(2), line(3), line(4), changed,
                            line(6), fold(1, "4 hidden lines...")};
    QTest::newRow("width 1, second fold open")
        << qint64(1) << QSet<qint64>{1}
        << QList<DiffRange>{fold(0, "3 hidden lines..."), line(4), changed, line(6),
                            fold(1, "Collapse 4 context lines"), line(7), line(8), line(9), line(10)};
    QTest::newRow("width 0") << qint64(0) << QSet<qint64>{}
                             << QList<DiffRange>{fold(0, "4 hidden lines..."), changed, fold(1, "5 hidden lines...")};
    QTest::newRow("width 3 leaves a run of one")
        << qint64(3) << QSet<qint64>{}
        << QList<DiffRange>{fold(0, "1 hidden lines..."), line(2), line(3), line(4), changed, line(6), line(7),
                            line(8), fold(1, "2 hidden lines...")};
    // Added to a row index this width would pass the qint64 maximum, yet the rows must still come
    // back unfolded.
    QTest::newRow("width beyond the rows") << std::numeric_limits<qint64>::max() << QSet<qint64>{}
                                           << QList<DiffRange>{line(1), line(2), line(3), line(4), changed, line(6),
                                                               line(7), line(8), line(9), line(10)};
    QTest::newRow("negative width") << qint64(-1) << QSet<qint64>{}
                                    << QList<DiffRange>{line(1), line(2), line(3), line(4), changed, line(6),
                                                        line(7), line(8), line(9), line(10)};
}

void TestLineDiff::folding()
{
    QFETCH(qint64, context);
    QFETCH(QSet<qint64>, open);
    QFETCH(QList<DiffRange>, expected);
    QString compare = numbers(1, 10);
    // The line breaks in the pattern tie the replacement to a whole line.
    compare.replace(QStringLiteral("\n5\n"), QStringLiteral("\nfive\n"));
    const auto rows = LineDiff::build({numbers(1, 10), compare, context, open});
    QVERIFY(rows);
    QCOMPARE(describe(*rows), describe(expected));
}

void TestLineDiff::matchesPlainVersion_data()
{
    // maximumLines limits the texts as drawn; an edited copy can exceed it by up to five inserted
    // lines.
    QTest::addColumn<int>("maximumLines");
    QTest::addColumn<int>("vocabulary");
    QTest::addColumn<int>("cases");
    // Few distinct lines give many equal lines, ties and moves; longer texts
    // span several 64-column words and several blocks of rows.
    QTest::newRow("short texts, few words") << 8 << 4 << 4000;
    QTest::newRow("short texts, more words") << 14 << 12 << 2000;
    QTest::newRow("long texts") << 220 << 6 << 120;
    // A vocabulary above 100 makes each round compare a text with its edited copy, and most lines
    // in it are distinct.
    QTest::newRow("long texts, near copies") << 300 << 400 << 120;
}

void TestLineDiff::matchesPlainVersion()
{
    QFETCH(int, maximumLines);
    QFETCH(int, vocabulary);
    QFETCH(int, cases);
    // The seed depends on the table columns alone, so a failure repeats on the next run while each
    // data row gets its own sequence.
    QRandomGenerator random(20240611u + quint32(maximumLines * 31 + vocabulary));
    // "a", " a" and "a " differ as lines but are equal once trimmed, which exercises the gap
    // between matching lines and pairing moves. A vocabulary of 4 reaches just the first four
    // entries.
    const QStringList words{"a", "b", "c", "", "A", " a", "a ", "\tb", "d", "e"};
    const auto word = [&](int limit) {
        const int k = random.bounded(limit);
        return k < words.size() ? words[k] : QStringLiteral("w%1").arg(k);
    };
    // About one line break in eight is CR LF, so the normalising is tested along the way. No line
    // ending is added after the last line.
    const auto text = [&](const QStringList &lines) {
        QString out;
        for (int k = 0; k < lines.size(); ++k) {
            if (k > 0)
                out += random.bounded(8) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
            out += lines[k];
        }
        return out;
    };

    for (int n = 0; n < cases; ++n) {
        QStringList baseLines;
        const int count = random.bounded(maximumLines + 1);
        for (int k = 0; k < count; ++k)
            baseLines << word(vocabulary);
        QStringList compareLines = baseLines;
        if (vocabulary > 100 || random.bounded(2) == 0) {
            // An edited copy: a few lines replaced, removed, inserted or moved.
            const int edits = random.bounded(1, 6);
            for (int e = 0; e < edits; ++e) {
                // Index 0 is valid for inserting into an empty list; the other edits are skipped
                // when there is no line to work on.
                const int at = compareLines.isEmpty() ? 0 : random.bounded(compareLines.size());
                switch (random.bounded(4)) {
                case 0: if (!compareLines.isEmpty()) compareLines[at] = word(vocabulary); break;
                case 1: if (!compareLines.isEmpty()) compareLines.removeAt(at); break;
                case 2: compareLines.insert(at, word(vocabulary)); break;
                default:
                    if (!compareLines.isEmpty())
                        compareLines.move(at, random.bounded(compareLines.size()));
                }
            }
        } else {
            compareLines.clear();
            const int other = random.bounded(maximumLines + 1);
            for (int k = 0; k < other; ++k)
                compareLines << word(vocabulary);
        }
        const QString base = text(baseLines);
        const QString compare = text(compareLines);
        const QList<DiffRange> expected = naiveCompare(base, compare);
        for (const auto engine : {LcsSteps::Engine::Automatic, LcsSteps::Engine::GreedyPaths, LcsSteps::Engine::BitParallel}) {
            const auto rows = LineDiff::compare(base, compare, {}, nullptr, engine);
            QVERIFY(rows);
            // The lists are compared directly and described just on a difference, which spares
            // building long strings each round. The inputs are printed because the data row's name
            // does not reveal them.
            if (*rows != expected) {
                qWarning().noquote() << "base:" << baseLines << "\ncompare:" << compareLines << "\nengine:" << int(engine);
                QCOMPARE(describe(*rows), describe(expected));
            }
        }
        // Gives -1, 0, 1 or 2, so unfolded output is drawn too.
        const qint64 context = random.bounded(4) - 1;
        // Numbers 0 to 3 are each open about half the time; one that matches no fold has no effect
        // in the plain version.
        QSet<qint64> open;
        for (int f = 0; f < 4; ++f)
            if (random.bounded(2))
                open << f;
        const auto shown = LineDiff::build({base, compare, context, open});
        QVERIFY(shown);
        const QList<DiffRange> expectedShown = naiveBuild(base, compare, context, open);
        if (*shown != expectedShown)
            QCOMPARE(describe(*shown), describe(expectedShown));
    }
}

void TestLineDiff::progress()
{
    // Equal and empty texts report nothing; a diff reports rising values from
    // 0.05 to 0.9.
    QList<double> posts;
    const auto record = [&](double value) { posts << value; };
    QVERIFY(LineDiff::compare(QString(), QString(), record));
    QVERIFY(LineDiff::compare(QStringLiteral("a\r\nb"), QStringLiteral("a\nb"), record));
    QVERIFY(LineDiff::compare(QStringLiteral("a"), QString(), record));
    QVERIFY(posts.isEmpty());

    for (const auto engine : {LcsSteps::Engine::GreedyPaths, LcsSteps::Engine::BitParallel}) {
        posts.clear();
        QStringList base, compare;
        for (int k = 0; k < 2000; ++k) {
            base << QStringLiteral("line %1").arg(k % 300);
            compare << QStringLiteral("line %1").arg((k * 7) % 300);
        }
        QVERIFY(LineDiff::compare(base.join('\n'), compare.join('\n'), record, nullptr, engine));
        QVERIFY(posts.size() >= 3);
        QCOMPARE(posts.first(), 0.05);
        QCOMPARE(posts.last(), 0.9);
        QVERIFY(posts.size() > 10); // the long part reports along the way
        QVERIFY(std::is_sorted(posts.begin(), posts.end()));
    }

    // A base middle of 120 lines: one post per second row of its table, so
    // the loading box counts up in even steps; with no base middle line (only
    // additions) the table's one post.
    QStringList base{QStringLiteral("head")}, compare{QStringLiteral("head")};
    for (int k = 0; k < 120; ++k)
        base << QStringLiteral("old %1").arg(k);
    // The middle starts with "new 0" and ends with "old 87", unlike the base's "old 0" and "old
    // 119", so just head and tail are trimmed and 120 base lines remain.
    for (int k = 0; k < 30; ++k)
        compare << QStringLiteral("new %1").arg(k) << QStringLiteral("old %1").arg(k * 3);
    base << QStringLiteral("tail");
    compare << QStringLiteral("tail");
    QList<double> expected{0.05};
    // 61 values from 0.1 to 0.85, so with 0.05 and 0.9 there are 63 posts, the same for each
    // engine.
    for (int i = 0; i <= 120; i += 2)
        expected << 0.1 + 0.75 * double(i) / double(120);
    expected << 0.9;
    for (const auto engine : {LcsSteps::Engine::GreedyPaths, LcsSteps::Engine::BitParallel, LcsSteps::Engine::Automatic}) {
        posts.clear();
        QVERIFY(LineDiff::compare(base.join('\n'), compare.join('\n'), record, nullptr, engine));
        QCOMPARE(posts, expected);
    }
    posts.clear();
    // With a and b trimmed no base line is left, and the table posts its end value, 0.1 + 0.75 =
    // 0.85.
    QVERIFY(LineDiff::compare(QStringLiteral("a\nb"), QStringLiteral("a\nnew\nb"), record));
    QCOMPARE(posts, (QList<double>{0.05, 0.85, 0.9}));
}

void TestLineDiff::stopsWhenAsked()
{
    QStringList base, compare;
    for (int k = 0; k < 3000; ++k) {
        base << QStringLiteral("line %1").arg(k % 500);
        compare << QStringLiteral("line %1").arg((k * 13) % 500);
    }
    for (const auto engine : {LcsSteps::Engine::GreedyPaths, LcsSteps::Engine::BitParallel}) {
        std::atomic<bool> stop = false;
        int postsAfterStop = 0;
        // Raises the flag in the middle of the work. The flag is tested before it is set, so the
        // post that raises it is not counted, but a later one would be.
        const auto record = [&](double value) {
            if (stop)
                ++postsAfterStop;
            if (value > 0.2)
                stop = true;
        };
        // A stopped build must return no result instead of a partial list.
        const auto rows = LineDiff::build({base.join('\n'), compare.join('\n'), 0, {}}, record, &stop, engine);
        QVERIFY(!rows);
        QCOMPARE(postsAfterStop, 0);
    }
}

void TestLineDiff::largeInputsInBoundedWork()
{
    // Two texts that share no line, and two that share every line in another
    // order: neither needs the full table.
    QStringList base, other, shuffled;
    for (int k = 0; k < 20000; ++k) {
        base << QStringLiteral("base line %1").arg(k);
        other << QStringLiteral("other line %1").arg(k);
        // 7919 and 20000 share no factor, so each index comes up exactly once. The largest
        // product, about 158 million, fits an int.
        shuffled << QStringLiteral("base line %1").arg((k * 7919) % 20000);
    }
    const auto apart = LineDiff::compare(base.join('\n'), other.join('\n'));
    QVERIFY(apart);
    // Every base line removed, then every compare line added; the last removed
    // and the first added line join.
    QCOMPARE(apart->size(), 39999);
    // Rows 0 to 19998 are removals, row 19999 is the join and 19999 additions follow: 19999 + 1 +
    // 19999 = 39999.
    QCOMPARE(apart->at(19998).Type, Type::Removed);
    QCOMPARE(apart->at(19999).Type, Type::Changed);
    QCOMPARE(apart->at(20000).Type, Type::Added);

    const auto reordered = LineDiff::compare(base.join('\n'), shuffled.join('\n'));
    QVERIFY(reordered);
    // Index 0 maps to itself in the shuffle, so the texts share at least their first line; the
    // exact count is left open.
    qsizetype unchanged = 0;
    for (const DiffRange &row : *reordered)
        unchanged += row.Type == Type::Unchanged;
    QVERIFY(unchanged > 0);
}

using Pairs = QList<std::pair<qsizetype, qsizetype>>;

void TestLineDiff::movePairs_data()
{
    QTest::addColumn<QList<DiffRange>>("rows");
    QTest::addColumn<Pairs>("pairs");
    // Width -1 turns folding off, so no fold row shifts the indexes in the expected pairs.
    const auto built = [](const char *base, const char *compare) {
        return *LineDiff::build({QString::fromLatin1(base), QString::fromLatin1(compare), -1, {}});
    };
    QTest::newRow("one line moved down") << built("a\nb\nc\nd", "a\nc\nd\nb") << Pairs{{1, 4}};
    // Both old places lie above both new ones: each keeps its own partner.
    QTest::newRow("crossing moves") << built("p\nq\nx\ny", "x\ny\nq\np") << Pairs{{0, 5}, {1, 4}};
    // A pair names the upper row first, whichever place is the old one: here row 0 is the new
    // place of d and row 4 the old.
    QTest::newRow("a line moved up") << built("a\nb\nc\nd", "d\na\nb\nc") << Pairs{{0, 4}};
    QTest::newRow("no moves") << built("a\nb", "a\nc") << Pairs{};
    // Rows as a host may hold them: a new place whose old place is not among
    // them, and two places that name each other across a fold.
    QTest::newRow("partner missing")
        << QList<DiffRange>{mv(0, 3, QStringLiteral("b (Moved from line 2)"), 2), fold(0, QStringLiteral("1 hidden lines..."))}
        << Pairs{};
    // The rows match by line number, 40 with 40 and 2 with 2. The fold row between them still
    // counts as index 1, hence the pair 0 and 2.
    QTest::newRow("across a fold")
        << QList<DiffRange>{mv(2, DiffRange::MovedAway, QStringLiteral("b (Moved to line 40)"), 40),
                            fold(0, QStringLiteral("30 hidden lines...")),
                            mv(39, 40, QStringLiteral("b (Moved from line 2)"), 2)}
        << Pairs{{0, 2}};
}

void TestLineDiff::movePairs()
{
    QFETCH(QList<DiffRange>, rows);
    QFETCH(Pairs, pairs);
    QCOMPARE(LineDiff::movePairs(rows), pairs);
}

void TestLineDiff::widestText()
{
    // Every character 7 wide, but "WW" 100 wide; no character wider than 60.
    QStringList measured;
    // Records each call, so the test sees which rows were measured and in what order.
    const auto width = [&measured](const QString &text) {
        measured << text;
        return text == QLatin1String("WW") ? 100.0 : 7.0 * double(text.size());
    };
    const QList<DiffRange> rows{r(Type::Unchanged, 1, 1, QStringLiteral("a")), r(Type::Added, 1, 2, QStringLiteral("bbbb")),
                                r(Type::Removed, 2, 2, QStringLiteral("WW")),
                                r(Type::Unchanged, 3, 3, QStringLiteral("cccccccc"))};
    // After 56 for the longest row, "bbbb" could reach 4 * 60 = 240 and "WW" 2 * 60 = 120, so both
    // must be measured.
    QCOMPARE(LineDiff::widestText(rows, width, 60), 100.0);
    // Longest first; "a" cannot beat 100 at 60 a character and is not measured.
    QCOMPARE(measured, (QStringList{"cccccccc", "bbbb", "WW"}));

    // Where no row can beat the longest, only the longest is measured.
    measured.clear();
    // At 7 a character "bbbb" reaches 28 at most, below the 56 already found.
    QCOMPARE(LineDiff::widestText(rows, width, 7), 56.0);
    QCOMPARE(measured, QStringList{"cccccccc"});

    QCOMPARE(LineDiff::widestText({}, width, 60), 0.0);
    const std::atomic<bool> stop = true;
    measured.clear();
    // A flag raised beforehand ends the call before the first measurement, with the same 0 as for
    // no rows.
    QCOMPARE(LineDiff::widestText(rows, width, 60, &stop), 0.0);
    QVERIFY(measured.isEmpty());
}

MARVOLIN_TEST_MAIN(TestLineDiff)
#include "tst_linediff.moc"
