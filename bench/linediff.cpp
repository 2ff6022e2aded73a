// The diff pane's row computation on two texts: build time, peak memory, and
// the same pair through `git diff --no-index --minimal` for comparison.
//
//   linediff [BASE COMPARE [CONTEXT]]
//
// With no files it runs on built-in texts: two 16,000-line documents with a few
// dozen edits spread through them, two 20,000-line texts that share no line,
// and two 20,000-line texts holding the same lines in another order. Each run
// ends with the line
//   rows=N unchanged=N added=N removed=N changed=N moved=N ms=T peak_kib=M
// counting the rows of the full list (no folding) by kind; ms is the median
// build time of several runs and peak_kib the memory the first build added at
// its peak.
#include "diff/linediff.h"

#include "peakmemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Runs = 7;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// The median time of a git command, start-up included.
double gitMilliseconds(const QStringList &arguments)
{
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return -1;
    QList<double> times;
    for (int run = 0; run < Runs; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(git, arguments);
        process.waitForFinished(-1);
        process.readAll();
        times << timer.nsecsElapsed() / 1e6;
        if (run == 2 && times.first() > 200) // slow enough to measure in three
            break;
    }
    return median(times);
}

void measure(const QString &label, const QString &base, const QString &compare, qint64 context,
             const QString &baseFile, const QString &compareFile)
{
    // Memory: the peak the first build adds to what the process already holds.
    const qint64 peak = PeakMemory::addedPeakKib([&] { LineDiff::build({base, compare, context, {}}); });

    QList<double> times;
    qsizetype shownRows = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto shown = LineDiff::build({base, compare, context, {}});
        times << timer.nsecsElapsed() / 1e6;
        shownRows = shown ? shown->size() : 0;
    }

    const auto full = LineDiff::compare(base, compare);
    qsizetype counts[5] = {};
    for (const DiffRange &row : *full)
        ++counts[int(row.Type)];

    const double git = gitMilliseconds({QStringLiteral("diff"), QStringLiteral("--no-index"),
                                        QStringLiteral("--minimal"), QStringLiteral("--no-color"),
                                        QStringLiteral("--"), baseFile, compareFile});
    const double gitStart = git >= 0 ? gitMilliseconds({QStringLiteral("--version")}) : -1;
    std::printf("-- %s: %lld and %lld lines, context %lld, %lld rows shown\n", qPrintable(label),
                qlonglong(LineDiff::splitLines(base).size()), qlonglong(LineDiff::splitLines(compare).size()),
                qlonglong(context), qlonglong(shownRows));
    if (git >= 0)
        std::printf("git diff --no-index --minimal: ms=%.2f (git --version alone: ms=%.2f)\n", git, gitStart);
    std::printf("rows=%lld unchanged=%lld added=%lld removed=%lld changed=%lld moved=%lld ms=%.2f peak_kib=%lld\n",
                qlonglong(full->size()), qlonglong(counts[0]), qlonglong(counts[1]), qlonglong(counts[2]),
                qlonglong(counts[3]), qlonglong(counts[4]), median(times), qlonglong(peak));
    std::fflush(stdout);
}

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return QString::fromUtf8(file.readAll());
}

QString writeText(const QTemporaryDir &folder, const QString &name, const QString &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

// A made-up Markdown document: headings, paragraphs of varied sentences, lists
// and blank lines, so that lines repeat the way they do in real documents.
QStringList document(int lines, quint32 seed)
{
    QRandomGenerator random(seed);
    static const QStringList words{"the", "diff", "pane", "shows", "every", "line", "that", "changed", "since",
                                   "document", "was", "opened", "and", "folds", "runs", "of", "unchanged",
                                   "text", "into", "rows", "user", "can", "open", "again", "with", "a", "click"};
    QStringList out;
    while (out.size() < lines) {
        switch (random.bounded(10)) {
        case 0:
            out << QStringLiteral("## Section %1").arg(out.size()) << QString();
            break;
        case 1:
            out << QStringLiteral("- item %1").arg(random.bounded(100000));
            break;
        default: {
            QStringList sentence;
            const int length = random.bounded(6, 16);
            for (int w = 0; w < length; ++w)
                sentence << words[random.bounded(words.size())];
            out << sentence.join(QLatin1Char(' ')) + QStringLiteral(" (%1).").arg(random.bounded(1000000));
            if (random.bounded(4) == 0)
                out << QString();
        }
        }
    }
    out.resize(lines);
    return out;
}

// The document with `edits` edits spread from its first line to its last.
QStringList edited(QStringList lines, int edits, quint32 seed)
{
    QRandomGenerator random(seed);
    const int spacing = lines.size() / edits;
    for (int e = edits - 1; e >= 0; --e) {
        const int at = std::min<int>(int(lines.size()) - 1, e * spacing + random.bounded(std::max(1, spacing)));
        switch (e % 4) {
        case 0: lines[at] += QStringLiteral(" (edited)"); break;
        case 1: lines.removeAt(at); break;
        case 2: lines.insert(at, QStringLiteral("A new line %1.").arg(e)); break;
        default: lines.move(at, std::min<int>(int(lines.size()) - 1, at + 40)); break;
        }
    }
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.size() == 1 || arguments.size() > 3) {
        std::printf("usage: linediff [BASE COMPARE [CONTEXT]]\n");
        return arguments.contains(QStringLiteral("--help")) ? 0 : 2;
    }
    if (arguments.size() >= 2) {
        const qint64 context = arguments.size() == 3 ? arguments[2].toLongLong() : 0;
        measure(arguments[0] + QStringLiteral(" against ") + arguments[1], readText(arguments[0]),
                readText(arguments[1]), context, arguments[0], arguments[1]);
        return 0;
    }

    QTemporaryDir folder;
    const QStringList alike = document(16000, 7);
    const QStringList apartBase = document(20000, 11);
    QStringList apartCompare;
    for (int k = 0; k < 20000; ++k)
        apartCompare << QStringLiteral("another text, line %1").arg(k);
    QStringList shuffled = apartBase;
    QRandomGenerator random(13);
    std::shuffle(shuffled.begin(), shuffled.end(), random);

    const QList<std::pair<QString, std::pair<QStringList, QStringList>>> inputs{
        {QStringLiteral("16,000 lines, 40 edits"), {alike, edited(alike, 40, 3)}},
        {QStringLiteral("20,000 lines sharing nothing"), {apartBase, apartCompare}},
        {QStringLiteral("20,000 lines reordered"), {apartBase, shuffled}},
    };
    for (const auto &[label, texts] : inputs) {
        const QString base = texts.first.join(QLatin1Char('\n'));
        const QString compare = texts.second.join(QLatin1Char('\n'));
        measure(label, base, compare, 0, writeText(folder, QStringLiteral("base.md"), base),
                writeText(folder, QStringLiteral("compare.md"), compare));
    }
    return 0;
}
