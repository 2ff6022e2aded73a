// Slanted text runs of a huge font drawn into a small picture: the pictures of
// such runs are thousands of pixels on a side, and only what lands on the
// picture being made may cost anything. Renders at 48 x 40:
//   - two runs (a skewed and a rotated one, 20 glyphs of 4,096 px each): the
//     few hundred bytes of SVG that once took seconds and hundreds of MB;
//   - 200 such runs.
// The last line gives the median time per document and the memory the first
// render of the two-run document adds at its peak:
//   bytes=N two_runs_ms=T two_runs_peak_kib=M many_runs_ms=T
#include "svg/korvantisvg.h"

#include "peakmemory.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {

QString slantedRuns(int count)
{
    QString runs;
    for (int i = 0; i < count; ++i) {
        runs += QStringLiteral("<text font-size=\"4096\" y=\"3000\" transform=\"%1\">%2</text>")
                    .arg(i % 2 ? QStringLiteral("rotate(5)") : QStringLiteral("skewX(30)"), QString(20, QLatin1Char('W')));
    }
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 48 40\">%1</svg>").arg(runs);
}

void render(benchmark::State &state)
{
    const QString svg = slantedRuns(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KorvantiSVG::Render(svg, 48, 40));
}

double medianMilliseconds(const QString &svg)
{
    QList<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(KorvantiSVG::Render(svg, 48, 40));
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString twoRuns = slantedRuns(2);
    const qint64 peak = PeakMemory::addedPeakKib([&] { benchmark::DoNotOptimize(KorvantiSVG::Render(twoRuns, 48, 40)); });

    benchmark::RegisterBenchmark("slanted", render)->Arg(2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("slanted", render)->Arg(200)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("bytes=%lld two_runs_ms=%.2f two_runs_peak_kib=%lld many_runs_ms=%.2f\n",
                qlonglong(twoRuns.toUtf8().size()), medianMilliseconds(twoRuns), qlonglong(peak),
                medianMilliseconds(slantedRuns(200)));
    return 0;
}
