/*
 * Benchmarks help::renderInline on long runs of markdown markers that never close, with an
 * ordinary paragraph for comparison. Complexity() fits time against text length to show whether
 * unmatched markers make rendering grow faster than the text.
 */
#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>

#include "app/HelpMarkdown.h"

namespace {

using vidlark::help::renderInline;

// Blocks of n characters made of markers that find no partner: the time per character must not grow with n.
QString unmatched(const char* kind, int n) {
  const QString unit = QString::fromUtf8(kind);
  // The unit is repeated n / length times, at least once: "[a](x" with n = 1024 gives 204 copies,
  // 1020 characters.
  return unit.repeated(std::max(1, n / static_cast<int>(unit.size())));
}

void renderUnmatched(benchmark::State& state, const char* unit) {
  const QString text = unmatched(unit, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderInline(text));
  }
  // The real length is used, since it can fall a little short of n.
  state.SetComplexityN(text.size());
  state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_OpenBrackets(benchmark::State& state) {
  renderUnmatched(state, "[");
}
void BM_LinkMiddlesWithoutClose(benchmark::State& state) {
  renderUnmatched(state, "[a](x");
}
void BM_UnmatchedStars(benchmark::State& state) {
  renderUnmatched(state, "* ");
}
// A help page's ordinary paragraph, for scale.
void BM_OrdinaryText(benchmark::State& state) {
  renderUnmatched(state, "Press **Ctrl+V** to paste an *image*, or see [the guide](https://example.com/guide). ");
}

// A multiplier of 4 gives 1024, 4096, 16384, 65536 and 262144 characters.
BENCHMARK(BM_OpenBrackets)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();
BENCHMARK(BM_LinkMiddlesWithoutClose)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();
BENCHMARK(BM_UnmatchedStars)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();
BENCHMARK(BM_OrdinaryText)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Complexity();

}  // namespace
