/*
 * Times three small core operations in tight loops: two kinds of random draw and a string hash.
 * DoNotOptimize consumes each result, because the compiler could otherwise remove work that
 * nothing reads.
 */
#include <benchmark/benchmark.h>

#include "platform/core/hash.h"
#include "platform/core/pcg32.h"

static void BM_Pcg32RangeInt(benchmark::State& state) {
  vg::Pcg32 rng(12345);
  for (auto _ : state) benchmark::DoNotOptimize(rng.range_int(0, 999));
}
BENCHMARK(BM_Pcg32RangeInt);

static void BM_Pcg32Randf(benchmark::State& state) {
  vg::Pcg32 rng(12345);
  for (auto _ : state) benchmark::DoNotOptimize(rng.randf());
}
BENCHMARK(BM_Pcg32Randf);

static void BM_StringHash(benchmark::State& state) {
  const std::string text = "itm-frostfrog-moss_bow-revorad-rare";
  for (auto _ : state) benchmark::DoNotOptimize(vg::string_hash(text));
}
BENCHMARK(BM_StringHash);
