// Conversions run for every length drawn; keep them cheap.
#include <benchmark/benchmark.h>

#include "PvTypes.h"

static void BM_ConvertUnits(benchmark::State& state) {
  Extended v = 1234.5L;
  // Each iteration makes both conversions, so the reported time covers the pair; DoNotOptimize
  // keeps the compiler from dropping the unused results.
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertUnits(v, pvHundredthsMm, pvInches));
    benchmark::DoNotOptimize(ConvertUnits(v, pvTwips, pvScreenPixels));
  }
}
BENCHMARK(BM_ConvertUnits);

static void BM_ValueAsPixels(benchmark::State& state) {
  TPvValue value;
  // Set once before the loop, so only AsPixels is timed.
  value.SetAsHundredthsMm(2000);
  for (auto _ : state) benchmark::DoNotOptimize(value.AsPixels(600));
}
BENCHMARK(BM_ValueAsPixels);

BENCHMARK_MAIN();
