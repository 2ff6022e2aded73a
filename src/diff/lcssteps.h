#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The longest common subsequence of two symbol sequences a (length n) and b
// (length m), answered one question at a time instead of as a table.
//
// With L[r][c] the LCS length of the first r symbols of a and the first c of b,
// a row of that table only ever steps up by 0 or 1 from one column to the next.
// The line diff's backtrack needs exactly that step at the cells it walks
// through, so this class answers stepsUp(r, c) without ever holding the
// (n + 1) x (m + 1) table, which for two 20,000-line texts would need gigabytes.
//
// Two engines give the same answers:
// - greedy paths: the furthest point that each diagonal reaches at each cost
//   (edit distance D), in O((n + m) D) time and O(D^2) memory; very fast when
//   the texts are alike;
// - bit-parallel: the table's row steps as bit vectors, 64 columns per machine
//   word, in O(n m / 64) time, keeping only every k-th row (k about sqrt(n)) and
//   recomputing the rows of one block at a time; bounded memory for any input.
// Automatic tries the first within a work budget and falls back to the second.
//
// Not thread-safe per instance; independent instances may run on any threads.
class LcsSteps
{
public:
    enum class Engine { Automatic, GreedyPaths, BitParallel };

    // Called with the fraction of the preparation done, from 0 to 1.
    using Progress = std::function<void(double)>;

    // Prepares the answers for a and b (symbols are any non-negative numbers;
    // equal numbers are equal symbols). Returns false when `stop` became true,
    // and the instance then answers nothing.
    bool prepare(const std::vector<qint32> &a, const std::vector<qint32> &b, Engine engine = Engine::Automatic,
                 const Progress &progress = {}, const std::atomic<bool> *stop = nullptr);

    // L[n][m], the length of the longest common subsequence.
    qsizetype length() const { return m_length; }

    // Which engine prepare ended up using.
    Engine engineUsed() const { return m_engine; }

    // Whether L[r][c] - L[r][c - 1] is 1, for 0 <= r <= n and 1 <= c <= m,
    // where `value` must be L[r][c]. Successive calls must not increase r (the
    // backtrack walks from the last row to the first).
    bool stepsUp(qsizetype r, qsizetype c, qsizetype value);

private:
    bool prepareGreedy(qint64 budget, const Progress &progress, const std::atomic<bool> *stop);
    bool prepareBitParallel(const Progress &progress, const std::atomic<bool> *stop);

    qint32 furthest(qsizetype cost, qsizetype diagonal) const;
    bool stepsUpGreedy(qsizetype r, qsizetype c, qsizetype value) const;

    void applyRow(qsizetype r, std::vector<std::uint64_t> &v, std::vector<std::uint64_t> *undo,
                  std::vector<qsizetype> *undoStart) const;
    void loadBlock(qsizetype block);
    bool stepsUpBitParallel(qsizetype r, qsizetype c);

    const std::vector<qint32> *m_a = nullptr;
    const std::vector<qint32> *m_b = nullptr;
    qsizetype m_n = 0;
    qsizetype m_m = 0;
    qsizetype m_length = 0;
    Engine m_engine = Engine::Automatic;

    // Greedy paths: for each cost d, the furthest row reached on the diagonals
    // k = -d, -d + 2, ..., d (k = column - row), -1 for none; row d starts at
    // index d (d + 1) / 2.
    std::vector<qint32> m_trace;
    qsizetype m_distance = 0;

    // Bit-parallel: where each symbol occurs in b, the checkpoints, and the
    // rows of the block the backtrack is in, as undo records from its top row.
    std::vector<qsizetype> m_occurrenceStart;
    std::vector<qint32> m_occurrences;
    qsizetype m_words = 0;
    qsizetype m_blockRows = 1;
    std::vector<std::uint64_t> m_checkpoints;
    qsizetype m_block = -1;
    qsizetype m_row = -1; // the row m_vector holds
    std::vector<std::uint64_t> m_vector;
    std::vector<std::uint64_t> m_undo;      // per row of the block: first word, count, old words
    std::vector<qsizetype> m_undoStart;     // where each row's record starts in m_undo
};
