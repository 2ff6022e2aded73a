#pragma once

#include "diff/diffrange.h"
#include "diff/lcssteps.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

// The line diff of the diff pane: a pure function from two texts to rows.
//
// The rows follow one fixed recipe, so that the pane always shows the same rows
// for the same texts: lines compare exactly (a change of letter case is an
// edit); a common head and tail are unchanged rows; between them the longest
// common subsequence decides the unchanged lines, walked back from the end so
// that a line is removed only where that keeps the subsequence longest and
// otherwise added (the removed lines of a run stand above its added lines); a
// removed row directly followed by an added row becomes one changed row; a
// removed row pairs with the first added row of equal trimmed text as a moved
// line; and unchanged runs further than the context width from any change fold
// into fold rows, numbered 0, 1, 2 ... from the top.
//
// Every function here is thread-safe: it reads only its arguments.
class LineDiff
{
public:
    struct Input
    {
        QString baseText;
        QString compareText;
        // Unchanged rows kept visible beside each change; negative: fold nothing.
        qint64 contextLines = 1;
        // The numbers of the folds the user has opened.
        QSet<qint64> openFolds;
    };

    // Called on the computing thread with the progress: 0.05 when the
    // comparison starts; 0.1 + 0.75 i / n after row i of the common
    // subsequence's table over the n base lines between the common head and
    // tail, for every (n / 50)-th row and the last (0.85 when n is 0); 0.9
    // before the rows are put together.
    using Progress = std::function<void(double)>;

    // The rows to show: compare() folded by fold(). Returns nothing when `stop`
    // became true; after that, `progress` is not called again.
    static std::optional<QList<DiffRange>> build(const Input &input, const Progress &progress = {},
                                                 const std::atomic<bool> *stop = nullptr,
                                                 LcsSteps::Engine engine = LcsSteps::Engine::Automatic);

    // Every row of the diff, before folding. Empty texts and texts equal but for
    // their line endings report no progress.
    static std::optional<QList<DiffRange>> compare(const QString &baseText, const QString &compareText,
                                                   const Progress &progress = {},
                                                   const std::atomic<bool> *stop = nullptr,
                                                   LcsSteps::Engine engine = LcsSteps::Engine::Automatic);

    // The rows shown for a full row list: runs of unchanged rows further than
    // `contextLines` from every other row become fold rows (followed by their
    // rows when the fold is open). A negative width returns the list as it is.
    static QList<DiffRange> fold(const QList<DiffRange> &fullRows, qint64 contextLines, const QSet<qint64> &openFolds);

    // A text's lines: CR LF and lone CR count as LF; k line endings make k + 1
    // lines, so a text that ends with a line ending has an empty last line.
    static QStringList splitLines(const QString &text);

    // The text of a fold row.
    static QString foldText(qint64 hiddenLines, bool open);

    // The two rows of each moved line that both stand among `rows`, as the
    // upper and the lower row's index, ordered by the upper one. Each old
    // place pairs with the new place its text names (by the line numbers the
    // rows carry), not merely with the next moved row on the other side, so
    // crossing moves keep their own partners; a place whose partner is
    // folded away has none.
    static QList<std::pair<qsizetype, qsizetype>> movePairs(const QList<DiffRange> &rows);

    // The width of the widest row's text as `width` measures it; 0 without
    // rows. No UTF-16 unit of text is wider than `characterWidthBound`, so
    // rows are measured longest first, and only while one could still be
    // wider than the widest found. Once `stop` becomes true it answers the
    // widest found so far.
    static double widestText(const QList<DiffRange> &rows, const std::function<double(const QString &)> &width,
                             double characterWidthBound, const std::atomic<bool> *stop = nullptr);
};
