#include "diff/linediff.h"

#include "platform/lineendings.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using Type = DiffRange::ChangeTypes;

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

DiffRange row(Type type, qint64 lineStart, qint64 destinationLineStart, const QString &content)
{
    DiffRange range;
    range.Type = type;
    range.LineStart = lineStart;
    range.DestinationLineStart = destinationLineStart;
    range.Content = content;
    return range;
}

// Hands progress on, never once the build has been stopped.
class ProgressPoster
{
public:
    ProgressPoster(const LineDiff::Progress &progress, const std::atomic<bool> *stop)
        : m_progress(progress), m_stop(stop)
    {
    }

    void post(double value)
    {
        if (m_progress && !stopped(m_stop))
            m_progress(value);
    }

private:
    const LineDiff::Progress &m_progress;
    const std::atomic<bool> *m_stop;
};

// The progress of the common subsequence, told as the rows of its table over
// the n base middle lines: 0.1 + 0.75 i / n after every step-th row i (step =
// n / 50, at least 1) and after the last. The engines report how far they are
// as a fraction, which stands for as many rows; rows they get through at once
// are posted one after another. With no base middle line the one post is
// 0.85: the table is complete.
class TableProgress
{
public:
    TableProgress(ProgressPoster &poster, qsizetype n)
        : m_poster(poster), m_n(n), m_step(std::max<qsizetype>(1, qsizetype(double(n) / 50)))
    {
    }

    void reached(double fraction)
    {
        const qsizetype rows = std::clamp<qsizetype>(qsizetype(fraction * double(m_n)), 0, m_n);
        while (m_next <= rows) {
            m_poster.post(m_n == 0 ? 0.85 : 0.1 + 0.75 * double(m_next) / double(m_n));
            m_next = m_next == m_n ? m_n + 1 : std::min(m_next + m_step, m_n);
        }
    }

    void finished() { reached(1); }

private:
    ProgressPoster &m_poster;
    const qsizetype m_n;
    const qsizetype m_step;
    qsizetype m_next = 0;
};

// A removed row directly above an added row becomes one changed row.
QList<DiffRange> joinChanges(QList<DiffRange> rows)
{
    QList<DiffRange> joined;
    joined.reserve(rows.size());
    for (qsizetype k = 0; k < rows.size(); ++k) {
        DiffRange &current = rows[k];
        if (current.Type == Type::Removed && k + 1 < rows.size() && rows[k + 1].Type == Type::Added) {
            const DiffRange &added = rows[k + 1];
            current.Type = Type::Changed;
            current.Content = current.Content + QStringLiteral("  ->  ") + added.Content;
            current.DestinationLineStart = added.DestinationLineStart;
            joined.append(std::move(current));
            ++k;
        } else {
            joined.append(std::move(current));
        }
    }
    return joined;
}

// Each removed row, from the top, pairs with the first added row not yet paired
// whose trimmed text equals its own.
void pairMoves(QList<DiffRange> &rows)
{
    struct Queue
    {
        QList<qsizetype> rows;
        qsizetype next = 0;
    };
    QHash<QString, Queue> added;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rows[k].Type == Type::Added)
            added[rows[k].Content.trimmed()].rows.append(k);
    }
    if (added.isEmpty())
        return;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        DiffRange &removed = rows[k];
        if (removed.Type != Type::Removed)
            continue;
        const auto found = added.find(removed.Content.trimmed());
        if (found == added.end() || found->next >= found->rows.size())
            continue;
        DiffRange &partner = rows[found->rows[found->next++]];
        removed.Type = Type::Moved;
        partner.Type = Type::Moved;
        removed.Content += QStringLiteral(" (Moved to line ") + QString::number(partner.DestinationLineStart)
                           + QLatin1Char(')');
        partner.Content += QStringLiteral(" (Moved from line ") + QString::number(removed.LineStart)
                           + QLatin1Char(')');
        removed.DestinationLineStart = DiffRange::MovedAway;
        removed.PartnerLine = partner.DestinationLineStart;
        partner.PartnerLine = removed.LineStart;
    }
}

} // namespace

QStringList LineDiff::splitLines(const QString &text)
{
    return LineEndings::withLineFeeds(text).split(QLatin1Char('\n'));
}

QString LineDiff::foldText(qint64 hiddenLines, bool open)
{
    return open ? QStringLiteral("Collapse ") + QString::number(hiddenLines) + QStringLiteral(" context lines")
                : QString::number(hiddenLines) + QStringLiteral(" hidden lines...");
}

std::optional<QList<DiffRange>> LineDiff::build(const Input &input, const Progress &progress,
                                                const std::atomic<bool> *stop, LcsSteps::Engine engine)
{
    auto rows = compare(input.baseText, input.compareText, progress, stop, engine);
    if (!rows || stopped(stop))
        return std::nullopt;
    // Texts equal but for their line endings show every line: with nothing
    // changed there is nothing to fold around.
    const bool changed = std::any_of(rows->cbegin(), rows->cend(),
                                     [](const DiffRange &row) { return row.Type != Type::Unchanged; });
    if (!changed)
        return rows;
    return fold(*rows, input.contextLines, input.openFolds);
}

std::optional<QList<DiffRange>> LineDiff::compare(const QString &baseText, const QString &compareText,
                                                  const Progress &progress, const std::atomic<bool> *stop,
                                                  LcsSteps::Engine engine)
{
    QList<DiffRange> rows;
    if (baseText.isEmpty() && compareText.isEmpty())
        return rows;
    if (compareText.isEmpty()) {
        const QStringList lines = splitLines(baseText);
        rows.reserve(lines.size());
        for (qsizetype k = 0; k < lines.size(); ++k)
            rows.append(row(Type::Removed, k + 1, 0, lines[k]));
        return rows;
    }
    if (baseText.isEmpty()) {
        const QStringList lines = splitLines(compareText);
        rows.reserve(lines.size());
        for (qsizetype k = 0; k < lines.size(); ++k)
            rows.append(row(Type::Added, 0, k + 1, lines[k]));
        return rows;
    }

    const QString base = LineEndings::withLineFeeds(baseText);
    const QString other = LineEndings::withLineFeeds(compareText);
    if (base == other) {
        const QStringList lines = base.split(QLatin1Char('\n'));
        rows.reserve(lines.size());
        for (qsizetype k = 0; k < lines.size(); ++k)
            rows.append(row(Type::Unchanged, k + 1, k + 1, lines[k]));
        return rows;
    }

    ProgressPoster poster(progress, stop);
    poster.post(0.05);

    const QStringList b = base.split(QLatin1Char('\n'));
    const QStringList c = other.split(QLatin1Char('\n'));
    const qsizetype bn = b.size();
    const qsizetype cn = c.size();
    qsizetype head = 0;
    while (head < bn && head < cn && b[head] == c[head])
        ++head;
    qsizetype tail = 0;
    while (bn - 1 - tail >= head && cn - 1 - tail >= head && b[bn - 1 - tail] == c[cn - 1 - tail])
        ++tail;
    const qsizetype n = bn - head - tail;
    const qsizetype m = cn - head - tail;

    // Number the middle lines by text. Lines found on one side only can never be
    // unchanged, so the common subsequence is computed over the others alone:
    // the table of the full middles repeats a row for each such base line and a
    // column for each such compare line.
    QHash<QStringView, qint32> numbers;
    numbers.reserve(n + m);
    std::vector<qint32> baseNumbers(static_cast<size_t>(n));
    std::vector<qint32> compareNumbers(static_cast<size_t>(m));
    std::vector<qint32> baseCount;
    std::vector<qint32> compareCount;
    const auto number = [&](const QString &line, std::vector<qint32> &count) {
        auto found = numbers.find(QStringView(line));
        if (found == numbers.end())
            found = numbers.insert(QStringView(line), qint32(numbers.size()));
        const qint32 value = found.value();
        if (size_t(value) >= baseCount.size()) {
            baseCount.resize(size_t(value) + 1, 0);
            compareCount.resize(size_t(value) + 1, 0);
        }
        ++count[size_t(value)];
        return value;
    };
    for (qsizetype i = 0; i < n; ++i)
        baseNumbers[size_t(i)] = number(b[head + i], baseCount);
    for (qsizetype j = 0; j < m; ++j)
        compareNumbers[size_t(j)] = number(c[head + j], compareCount);
    if (stopped(stop))
        return std::nullopt;

    std::vector<qint32> reducedBase;
    std::vector<qint32> reducedCompare;
    std::vector<qsizetype> baseRank(size_t(n) + 1, 0);    // matchable base lines among the first i
    std::vector<qsizetype> compareRank(size_t(m) + 1, 0); // matchable compare lines among the first j
    for (qsizetype i = 0; i < n; ++i) {
        const qint32 value = baseNumbers[size_t(i)];
        if (compareCount[size_t(value)] > 0)
            reducedBase.push_back(value);
        baseRank[size_t(i) + 1] = qsizetype(reducedBase.size());
    }
    for (qsizetype j = 0; j < m; ++j) {
        const qint32 value = compareNumbers[size_t(j)];
        if (baseCount[size_t(value)] > 0)
            reducedCompare.push_back(value);
        compareRank[size_t(j) + 1] = qsizetype(reducedCompare.size());
    }

    LcsSteps steps;
    TableProgress table(poster, n);
    const auto lcsProgress = [&table](double fraction) { table.reached(fraction); };
    if (!steps.prepare(reducedBase, reducedCompare, engine, lcsProgress, stop))
        return std::nullopt;
    table.finished();

    // Walk back from the end of both middles. Where the lines differ, the line is
    // removed when the table's value above is greater than the one to the left,
    // which is exactly when the row steps up at this column.
    std::vector<DiffRange> middle;
    middle.reserve(size_t(n + m - steps.length()));
    qsizetype i = n;
    qsizetype j = m;
    qsizetype value = steps.length();
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && baseNumbers[size_t(i - 1)] == compareNumbers[size_t(j - 1)]) {
            middle.push_back(row(Type::Unchanged, head + i, head + j, b[head + i - 1]));
            --i;
            --j;
            --value;
            continue;
        }
        bool removed = i > 0 && j == 0;
        if (i > 0 && j > 0 && compareRank[size_t(j)] != compareRank[size_t(j) - 1])
            removed = steps.stepsUp(baseRank[size_t(i)], compareRank[size_t(j)], value);
        if (removed) {
            middle.push_back(row(Type::Removed, head + i, head + j, b[head + i - 1]));
            --i;
        } else {
            middle.push_back(row(Type::Added, head + i, head + j, c[head + j - 1]));
            --j;
        }
        if ((middle.size() & 4095) == 0 && stopped(stop))
            return std::nullopt;
    }
    poster.post(0.9);

    rows.reserve(head + qsizetype(middle.size()) + tail);
    for (qsizetype k = 0; k < head; ++k)
        rows.append(row(Type::Unchanged, k + 1, k + 1, b[k]));
    for (auto it = middle.rbegin(); it != middle.rend(); ++it)
        rows.append(std::move(*it));
    for (qsizetype k = 0; k < tail; ++k)
        rows.append(row(Type::Unchanged, head + n + k + 1, head + m + k + 1, b[head + n + k]));

    rows = joinChanges(std::move(rows));
    pairMoves(rows);
    if (stopped(stop))
        return std::nullopt;
    return rows;
}

QList<DiffRange> LineDiff::fold(const QList<DiffRange> &fullRows, qint64 contextLines, const QSet<qint64> &openFolds)
{
    if (contextLines < 0)
        return fullRows;
    const qsizetype count = fullRows.size();
    // shown[k]: row k lies within contextLines of a row that is not unchanged.
    std::vector<bool> shown(size_t(count), false);
    qsizetype shownUpTo = -1; // last index flagged so far
    for (qsizetype k = 0; k < count; ++k) {
        if (fullRows[k].Type == Type::Unchanged)
            continue;
        const qsizetype from = std::max<qint64>(std::max<qint64>(0, k - contextLines), shownUpTo + 1);
        const qsizetype to = contextLines >= count ? count - 1 : std::min<qsizetype>(count - 1, k + contextLines);
        for (qsizetype f = from; f <= to; ++f)
            shown[size_t(f)] = true;
        shownUpTo = std::max(shownUpTo, to);
    }

    QList<DiffRange> rows;
    rows.reserve(count);
    qint64 foldNumber = 0;
    for (qsizetype k = 0; k < count;) {
        if (shown[size_t(k)]) {
            rows.append(fullRows[k]);
            ++k;
            continue;
        }
        qsizetype end = k;
        while (end < count && !shown[size_t(end)])
            ++end;
        const bool open = openFolds.contains(foldNumber);
        DiffRange fold;
        fold.Type = Type::Unchanged;
        fold.LineStart = DiffRange::FoldLine;
        fold.DestinationLineStart = foldNumber;
        fold.Content = foldText(end - k, open);
        rows.append(fold);
        if (open) {
            for (qsizetype f = k; f < end; ++f)
                rows.append(fullRows[f]);
        }
        k = end;
        ++foldNumber;
    }
    return rows;
}

QList<std::pair<qsizetype, qsizetype>> LineDiff::movePairs(const QList<DiffRange> &rows)
{
    QHash<qint64, qsizetype> oldPlaces; // by base line
    QHash<qint64, qsizetype> newPlaces; // by compare line
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const DiffRange &row = rows[k];
        if (row.Type != Type::Moved)
            continue;
        if (row.isMovedAway())
            oldPlaces.insert(row.LineStart, k);
        else
            newPlaces.insert(row.DestinationLineStart, k);
    }
    QList<std::pair<qsizetype, qsizetype>> pairs;
    for (auto it = oldPlaces.cbegin(); it != oldPlaces.cend(); ++it) {
        const qsizetype other = newPlaces.value(rows[it.value()].PartnerLine, -1);
        if (other >= 0)
            pairs.append({std::min(it.value(), other), std::max(it.value(), other)});
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

double LineDiff::widestText(const QList<DiffRange> &rows, const std::function<double(const QString &)> &width,
                            double characterWidthBound, const std::atomic<bool> *stop)
{
    QList<qsizetype> byLength(rows.size());
    for (qsizetype k = 0; k < byLength.size(); ++k)
        byLength[k] = k;
    std::sort(byLength.begin(), byLength.end(),
              [&](qsizetype a, qsizetype b) { return rows[a].Content.size() > rows[b].Content.size(); });
    double widest = 0;
    for (const qsizetype k : byLength) {
        const QString &content = rows[k].Content;
        if (double(content.size()) * characterWidthBound <= widest || stopped(stop))
            break;
        widest = std::max(widest, width(content));
    }
    return widest;
}
