// Renders every icon of the icon collection at 16 and at 64 pixels with the
// program's SVG renderer and with QtSvg's QSvgRenderer, in one run. The last
// line gives the time per icon in microseconds:
//   icons=N size16_us=T qtsvg16_us=T size64_us=T qtsvg64_us=T
#include "svg/korvantifontawesome.h"
#include "svg/korvantisvg.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <algorithm>
#include <chrono>

namespace {

// The one list that every measurement reads. main fills it once through loadCollection, before
// anything is timed, so reading the collection is in no figure.
QStringList &documents()
{
    static QStringList all;
    return all;
}

// Appends without clearing first, so a second call would enter every icon twice and double the
// work of each pass.
void loadCollection()
{
    using Types = KorvantiFontAwesome::IconTypes;
    for (const Types style : {Types::Brands, Types::Solid, Types::Regular}) {
        for (const QString &name : KorvantiFontAwesome::Names(style))
            documents().append(KorvantiFontAwesome::Document(style, name));
    }
}

// One iteration is a pass over the whole collection, so the time the library reports is per pass,
// not per icon. The registered Arg arrives here as range(0), the side of the square picture in
// pixels.
void ours(benchmark::State &state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        for (const QString &svg : std::as_const(documents()))
            benchmark::DoNotOptimize(KorvantiSVG::Render(svg, size, size));
    }
    state.SetItemsProcessed(state.iterations() * documents().size());
}

// Converts and parses the document anew on each call, so the QtSvg figures cover parsing as well
// as painting.
QImage renderWithQtSvg(const QString &svg, int size)
{
    QSvgRenderer renderer(svg.toUtf8());
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the icon is blended over whatever is there.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

void qtsvg(benchmark::State &state)
{
    const int size = int(state.range(0));
    for (auto _ : state) {
        for (const QString &svg : std::as_const(documents()))
            benchmark::DoNotOptimize(renderWithQtSvg(svg, size));
    }
    state.SetItemsProcessed(state.iterations() * documents().size());
}

// The summary: both renderers take turns icon by icon, so that the load of a
// busy machine falls on both alike; the best of several rounds counts.
struct Summary
{
    double ours16 = 0, qtsvg16 = 0, ours64 = 0, qtsvg64 = 0;
};

// Needs at least one round and a non-empty list: with no rounds the 1e300 start values would
// remain, and with no icons the averages would divide by zero.
Summary measureInTurns(int rounds)
{
    using Clock = std::chrono::steady_clock;
    Summary best{1e300, 1e300, 1e300, 1e300};
    auto timed = [](auto &&work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    for (int round = 0; round < rounds; ++round) {
        Summary total;
        // Who goes first changes from icon to icon, so that neither always
        // meets the document cold in the cache.
        bool oursFirst = true;
        for (const QString &svg : std::as_const(documents())) {
            for (int size : {16, 64}) {
                // Binds this size's totals once, so the two lambdas below add to the right pair
                // whichever runs first.
                double &oursTotal = size == 16 ? total.ours16 : total.ours64;
                double &qtsvgTotal = size == 16 ? total.qtsvg16 : total.qtsvg64;
                auto ours = [&] { oursTotal += timed([&] { benchmark::DoNotOptimize(KorvantiSVG::Render(svg, size, size)); }); };
                auto qt = [&] { qtsvgTotal += timed([&] { benchmark::DoNotOptimize(renderWithQtSvg(svg, size)); }); };
                if (oursFirst) {
                    ours();
                    qt();
                } else {
                    qt();
                    ours();
                }
            }
            // Flips per icon, not per size, so both sizes of an icon run in the same order, and in
            // every round again.
            oursFirst = !oursFirst;
        }
        // Each figure keeps its own minimum, so the four may come from different rounds. Round
        // totals of 900, 800 and 850 us over 400 icons give 800 / 400 = 2.0 us.
        best.ours16 = std::min(best.ours16, total.ours16);
        best.qtsvg16 = std::min(best.qtsvg16, total.qtsvg16);
        best.ours64 = std::min(best.ours64, total.ours64);
        best.qtsvg64 = std::min(best.qtsvg64, total.qtsvg64);
    }
    const double count = double(documents().size());
    return {best.ours16 / count, best.qtsvg16 / count, best.ours64 / count, best.qtsvg64 / count};
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    loadCollection();
    if (documents().isEmpty()) {
        std::fprintf(stderr, "The icon collection is missing.\n");
        return 1;
    }
    benchmark::RegisterBenchmark("ours/16", ours)->Arg(16)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("qtsvg/16", qtsvg)->Arg(16)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ours/64", ours)->Arg(64)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("qtsvg/64", qtsvg)->Arg(64)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the library's benchmarks and independently of their results, so that its line
    // ends the output.
    const Summary summary = measureInTurns(3);
    std::printf("icons=%lld size16_us=%.1f qtsvg16_us=%.1f size64_us=%.1f qtsvg64_us=%.1f\n",
                static_cast<long long>(documents().size()), summary.ours16, summary.qtsvg16, summary.ours64,
                summary.qtsvg64);
    return 0;
}
