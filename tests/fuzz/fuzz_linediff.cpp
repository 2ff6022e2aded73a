// The line diff on any two texts (the input cut at its first NUL byte): both
// engines of the longest common subsequence, and the automatic choice between
// them, give the very same rows; folding keeps every row it does not hide.
#include "fuzztarget.h"

#include "diff/linediff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype cut = input.indexOf('\0');
    const QString base = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString compare = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));

    const auto greedy = LineDiff::compare(base, compare, {}, nullptr, LcsSteps::Engine::GreedyPaths);
    const auto bitParallel = LineDiff::compare(base, compare, {}, nullptr, LcsSteps::Engine::BitParallel);
    const auto automatic = LineDiff::compare(base, compare, {}, nullptr, LcsSteps::Engine::Automatic);
    FUZZ_CHECK(greedy && bitParallel && automatic);
    FUZZ_CHECK(*greedy == *bitParallel);
    FUZZ_CHECK(*automatic == *greedy);

    // Every line of each text shows on one row of its side, in order.
    qint64 baseLine = 0, compareLine = 0;
    for (const DiffRange &row : *greedy) {
        FUZZ_CHECK(!row.isFold());
        const bool addedOnly = row.Type == DiffRange::ChangeTypes::Added
            || (row.Type == DiffRange::ChangeTypes::Moved && !row.isMovedAway());
        const bool removedOnly = row.Type == DiffRange::ChangeTypes::Removed || row.isMovedAway();
        if (!addedOnly)
            FUZZ_CHECK(row.LineStart == ++baseLine);
        if (!removedOnly)
            FUZZ_CHECK(row.DestinationLineStart == ++compareLine);
    }
    FUZZ_CHECK(baseLine == (base.isEmpty() ? 0 : LineDiff::splitLines(base).size()));
    FUZZ_CHECK(compareLine == (compare.isEmpty() ? 0 : LineDiff::splitLines(compare).size()));

    // Folds hide rows; opened, every fold shows them all again.
    const qint64 context = qint64(size % 4);
    const QList<DiffRange> folded = LineDiff::fold(*greedy, context, {});
    QSet<qint64> all;
    for (const DiffRange &row : folded) {
        if (row.isFold())
            all.insert(row.DestinationLineStart);
    }
    QList<DiffRange> opened = LineDiff::fold(*greedy, context, all);
    opened.removeIf([](const DiffRange &row) { return row.isFold(); });
    FUZZ_CHECK(opened == *greedy);
    return 0;
}
