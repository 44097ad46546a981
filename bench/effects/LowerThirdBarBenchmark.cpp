#include <benchmark/benchmark.h>

#include "bar/LowerThirdBar.h"

namespace {

// One bar frame per iteration on one thread, the clock moving by a 30 fps frame each time, with the settings of a
// short static line, a scrolling headline ticker and the ticker lifted by the video-call safe area.
void barFrame(benchmark::State& state, bool scroll, double lift) {
  double tb = 787000000;
  vidlark::LowerThirdBar bar([&tb] { return tb; });
  vidlark::LowerThirdBarSettings settings;
  settings.text = scroll ? "Markets close higher as rates hold steady   Local team wins the cup in extra time"
                         : "Jane Doe, Head of Research";
  settings.forceScroll = scroll;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bar.render(settings, lift));
    tb += 1.0 / 30;
  }
}

void BM_LowerThirdBarStatic(benchmark::State& state) {
  barFrame(state, false, 0);
}
void BM_LowerThirdBarScrolling(benchmark::State& state) {
  barFrame(state, true, 0);
}
void BM_LowerThirdBarScrollingSafeArea(benchmark::State& state) {
  barFrame(state, true, 36);
}

BENCHMARK(BM_LowerThirdBarStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerThirdBarScrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerThirdBarScrollingSafeArea)->Unit(benchmark::kMicrosecond);

}  // namespace
