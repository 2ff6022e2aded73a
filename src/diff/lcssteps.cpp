#include "diff/lcssteps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Above this many trace entries (4 bytes each, an edit distance of about 700
// lines) the greedy engine gives way to the bit-parallel one, whose memory does
// not grow with the edit distance and which is then the faster of the two.
// The room is reserved at once: growing the trace would copy it again and again.
constexpr qint64 MaximumTraceEntries = 256 * 1024;

bool stopped(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

qsizetype traceBase(qsizetype cost)
{
    return cost * (cost + 1) / 2;
}

} // namespace

bool LcsSteps::prepare(const std::vector<qint32> &a, const std::vector<qint32> &b, Engine engine,
                       const Progress &progress, const std::atomic<bool> *stop)
{
    m_a = &a;
    m_b = &b;
    m_n = qsizetype(a.size());
    m_m = qsizetype(b.size());
    m_length = 0;
    m_trace.clear();
    m_checkpoints.clear();
    m_block = -1;
    m_row = -1;

    if (m_n == 0 || m_m == 0) {
        // Nothing can match; every row of the table is 0 and no step is asked about.
        m_engine = Engine::GreedyPaths;
        m_distance = m_n + m_m;
        return !stopped(stop);
    }

    const qsizetype words = (m_m + 63) / 64;
    if (engine != Engine::BitParallel) {
        // The greedy engine pays off while the texts are alike; give it about the
        // work of one bit-parallel pass before falling back.
        const qint64 budget = engine == Engine::GreedyPaths ? std::numeric_limits<qint64>::max()
                                                            : qint64(m_n) * words + 100000;
        const auto greedyProgress = [&](double fraction) {
            if (progress)
                progress(engine == Engine::GreedyPaths ? fraction : fraction * 0.3);
        };
        if (prepareGreedy(budget, greedyProgress, stop)) {
            m_engine = Engine::GreedyPaths;
            return true;
        }
        m_trace.clear();
        m_trace.shrink_to_fit();
        if (stopped(stop))
            return false;
    }
    const auto bitProgress = [&](double fraction) {
        if (progress)
            progress(engine == Engine::BitParallel ? fraction : 0.3 + fraction * 0.7);
    };
    if (!prepareBitParallel(bitProgress, stop))
        return false;
    m_engine = Engine::BitParallel;
    return true;
}

bool LcsSteps::stepsUp(qsizetype r, qsizetype c, qsizetype value)
{
    if (r <= 0)
        return false;
    return m_engine == Engine::BitParallel ? stepsUpBitParallel(r, c) : stepsUpGreedy(r, c, value);
}

// ---- greedy paths ------------------------------------------------------------
//
// cost(r, c) = r + c - 2 L[r][c] is the number of lines to remove and add to
// turn the first r symbols of a into the first c of b. Along a diagonal
// (k = c - r fixed) it never decreases, so "cost <= d" holds on a prefix of each
// diagonal, and the trace's furthest rows answer it for every cell.

bool LcsSteps::prepareGreedy(qint64 budget, const Progress &progress, const std::atomic<bool> *stop)
{
    const auto &a = *m_a;
    const auto &b = *m_b;
    const qsizetype n = m_n;
    const qsizetype m = m_m;
    const qsizetype target = m - n;
    qint64 work = 0;
    qint64 nextStopCheck = 4096;
    // The cost never exceeds n + m, which bounds the trace of small texts.
    m_trace.reserve(size_t(std::min<qint64>(MaximumTraceEntries, traceBase(n + m + 1))));

    for (qsizetype d = 0;; ++d) {
        const qsizetype base = traceBase(d);
        if (base + d + 1 > MaximumTraceEntries)
            return false;
        m_trace.resize(size_t(base + d + 1));
        const qsizetype previous = traceBase(d - 1);
        const qsizetype beforePrevious = traceBase(d - 2);
        qsizetype reach = 0;

        for (qsizetype index = 0; index <= d; ++index) {
            const qsizetype k = -d + 2 * index;
            qsizetype best = -1;
            if (k >= -n && k <= m) {
                if (d == 0) {
                    best = 0;
                } else {
                    if (d >= 2 && std::abs(k) <= d - 2)
                        best = m_trace[size_t(beforePrevious + (k + d - 2) / 2)];
                    // A step right, from diagonal k - 1: an added line.
                    if (k - 1 >= -n && std::abs(k - 1) <= d - 1) {
                        const qsizetype from = m_trace[size_t(previous + (k - 1 + d - 1) / 2)];
                        if (from >= 0) {
                            const qsizetype row = std::min(from, m - k);
                            if (row >= std::max<qsizetype>(0, 1 - k))
                                best = std::max(best, row);
                        }
                    }
                    // A step down, from diagonal k + 1: a removed line.
                    if (k + 1 <= m && std::abs(k + 1) <= d - 1) {
                        const qsizetype from = m_trace[size_t(previous + (k + 1 + d - 1) / 2)];
                        if (from >= 0) {
                            const qsizetype row = std::min(from + 1, n);
                            if (row - 1 >= std::max<qsizetype>(0, -k - 1))
                                best = std::max(best, row);
                        }
                    }
                }
                if (best >= 0) {
                    const qsizetype start = best;
                    while (best < n && best + k < m && a[size_t(best)] == b[size_t(best + k)])
                        ++best;
                    work += best - start;
                    reach = std::max(reach, 2 * best + k);
                }
            }
            m_trace[size_t(base + index)] = qint32(best);
            ++work;
            if (work >= nextStopCheck) {
                if (stopped(stop) || work > budget)
                    return false;
                nextStopCheck = work + 4096;
            }
        }

        if (std::abs(target) <= d && (target + d) % 2 == 0 && m_trace[size_t(base + (target + d) / 2)] >= n) {
            m_distance = d;
            m_length = (n + m - d) / 2;
            return true;
        }
        if (stopped(stop) || work > budget)
            return false;
        if (progress)
            progress(double(reach) / double(n + m));
    }
}

qint32 LcsSteps::furthest(qsizetype cost, qsizetype diagonal) const
{
    if ((cost - diagonal) % 2 != 0)
        --cost; // cost on a diagonal has the diagonal's parity
    cost = std::min(cost, m_distance);
    if (cost < 0 || std::abs(diagonal) > cost)
        return -1;
    return m_trace[size_t(traceBase(cost) + (diagonal + cost) / 2)];
}

bool LcsSteps::stepsUpGreedy(qsizetype r, qsizetype c, qsizetype value) const
{
    // L[r][c - 1] is L[r][c] - 1 exactly when cost(r, c - 1) is cost(r, c) + 1
    // rather than cost(r, c) - 1.
    const qsizetype cost = r + c - 2 * value;
    if (cost <= 0)
        return true;
    return furthest(cost - 1, c - 1 - r) < r;
}

// ---- bit-parallel --------------------------------------------------------------
//
// Row r of the table is kept as the bit vector V of its steps: bit c - 1 is 0
// when L[r][c] = L[r][c - 1] + 1. With U = V & M (M the columns where b holds
// a[r - 1]), the next row is (V + U) | (V & ~U). Only the words from the first
// match upward can change, and past the last match only while a carry runs.

void LcsSteps::applyRow(qsizetype r, std::vector<std::uint64_t> &v, std::vector<std::uint64_t> *undo,
                        std::vector<qsizetype> *undoStart) const
{
    if (undoStart)
        undoStart->push_back(qsizetype(undo->size()));
    const qint32 symbol = (*m_a)[size_t(r - 1)];
    if (symbol < 0 || size_t(symbol) + 1 >= m_occurrenceStart.size())
        return;
    const qint32 *position = m_occurrences.data() + m_occurrenceStart[size_t(symbol)];
    const qint32 *end = m_occurrences.data() + m_occurrenceStart[size_t(symbol) + 1];
    if (position == end)
        return;

    qsizetype word = *position >> 6;
    std::uint64_t carry = 0;
    while (word < m_words) {
        std::uint64_t matches = 0;
        while (position != end && (*position >> 6) == word) {
            matches |= std::uint64_t(1) << (*position & 63);
            ++position;
        }
        const std::uint64_t old = v[size_t(word)];
        const std::uint64_t u = old & matches;
        const std::uint64_t partial = old + u;
        const std::uint64_t sum = partial + carry;
        carry = (partial < old || sum < partial) ? 1 : 0;
        const std::uint64_t updated = sum | (old & ~u);
        if (updated != old) {
            if (undo) {
                undo->push_back(std::uint64_t(word));
                undo->push_back(old);
            }
            v[size_t(word)] = updated;
        }
        if (carry == 0) {
            if (position == end)
                break;
            word = *position >> 6; // the words between hold no match and get no carry
        } else {
            ++word;
        }
    }
}

bool LcsSteps::prepareBitParallel(const Progress &progress, const std::atomic<bool> *stop)
{
    const auto &b = *m_b;
    m_words = (m_m + 63) / 64;

    // Where each symbol occurs in b, ascending, as one flat list.
    qint32 symbols = 0;
    for (const qint32 symbol : b)
        symbols = std::max(symbols, symbol + 1);
    m_occurrenceStart.assign(size_t(symbols) + 1, 0);
    for (const qint32 symbol : b)
        ++m_occurrenceStart[size_t(symbol) + 1];
    for (size_t s = 1; s < m_occurrenceStart.size(); ++s)
        m_occurrenceStart[s] += m_occurrenceStart[s - 1];
    m_occurrences.assign(b.size(), 0);
    {
        std::vector<qsizetype> fill(m_occurrenceStart.begin(), m_occurrenceStart.end() - 1);
        for (size_t column = 0; column < b.size(); ++column)
            m_occurrences[size_t(fill[size_t(b[column])]++)] = qint32(column);
    }

    m_blockRows = std::max<qsizetype>(1, qsizetype(std::ceil(std::sqrt(double(m_n)))));
    const qsizetype checkpoints = m_n / m_blockRows + 1;
    m_checkpoints.assign(size_t(checkpoints * m_words), ~std::uint64_t(0));
    std::vector<std::uint64_t> v(size_t(m_words), ~std::uint64_t(0));
    const qsizetype progressStep = std::max<qsizetype>(1, m_n / 50);
    for (qsizetype r = 1; r <= m_n; ++r) {
        applyRow(r, v, nullptr, nullptr);
        if (r % m_blockRows == 0)
            std::copy(v.begin(), v.end(), m_checkpoints.begin() + (r / m_blockRows) * m_words);
        if ((r & 63) == 0 && stopped(stop))
            return false;
        if (progress && (r % progressStep == 0 || r == m_n))
            progress(double(r) / double(m_n));
    }
    qsizetype ones = 0;
    for (const std::uint64_t word : v)
        ones += std::popcount(word);
    m_length = m_words * 64 - ones;
    return !stopped(stop);
}

void LcsSteps::loadBlock(qsizetype block)
{
    const qsizetype first = block * m_blockRows; // the checkpoint row
    const qsizetype last = std::min(first + m_blockRows, m_n);
    m_vector.assign(m_checkpoints.begin() + block * m_words, m_checkpoints.begin() + (block + 1) * m_words);
    m_undo.clear();
    m_undoStart.clear();
    for (qsizetype r = first + 1; r <= last; ++r)
        applyRow(r, m_vector, &m_undo, &m_undoStart);
    m_block = block;
    m_row = last;
}

bool LcsSteps::stepsUpBitParallel(qsizetype r, qsizetype c)
{
    const qsizetype block = (r - 1) / m_blockRows;
    if (block != m_block || r > m_row)
        loadBlock(block);
    // Undo the rows above r, newest first.
    const qsizetype first = m_block * m_blockRows;
    while (m_row > r) {
        const qsizetype start = m_undoStart[size_t(m_row - first - 1)];
        for (qsizetype at = qsizetype(m_undo.size()) - 2; at >= start; at -= 2)
            m_vector[size_t(m_undo[size_t(at)])] = m_undo[size_t(at + 1)];
        m_undo.resize(size_t(start));
        --m_row;
    }
    const qsizetype column = c - 1;
    return ((m_vector[size_t(column >> 6)] >> (column & 63)) & 1) == 0;
}
