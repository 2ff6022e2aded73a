// Shell path conversion, run for every file the single-instance hand-over and
// the file references pass along.
#include "platform/paths.h"

#include <benchmark/benchmark.h>

static void BM_ShellFromNative(benchmark::State &state)
{
    const QString path = QStringLiteral("/home/ann/Documents/Project Notes (2026)/Grüße & Ideas/chapter one.md");
    for (auto _ : state)
        benchmark::DoNotOptimize(Paths::shellFromNative(path));
}
BENCHMARK(BM_ShellFromNative);

static void BM_NativeFromShell(benchmark::State &state)
{
    const QString path = Paths::shellFromNative(QStringLiteral("/home/ann/Documents/Project Notes (2026)/Grüße & Ideas/chapter one.md"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Paths::nativeFromShell(path));
}
BENCHMARK(BM_NativeFromShell);

BENCHMARK_MAIN();
