#include <benchmark/benchmark.h>

#include <QString>

#include <fstream>

#include "bar/LowerThirdBar.h"
#include "bench/effects/MixedTicker.h"

namespace {

// A headline ticker of `length` characters.
QString ticker(int length) {
  QString text;
  for (int i = 0; text.size() < length; ++i) {
    text += QStringLiteral("Headline %1: markets close higher as rates hold steady   \u2022   ").arg(i);
  }
  return text.left(length);
}

// The process's resident memory in megabytes.
double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * 4096 / (1024.0 * 1024.0);
}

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

// A scrolling ticker of 60 or 2,000 characters (the longest a feed gives): every frame draws what shows in the bar,
// so both cost about the same. rss_growth_MB is what the process grew by from before the bar was made to the end.
void BM_LowerThirdBarTicker(benchmark::State& state) {
  // The fonts load once per process, outside what the bar holds.
  {
    vidlark::LowerThirdBarSettings warm;
    warm.text = ticker(60);
    vidlark::LowerThirdBar([] { return 787000000.0; }).render(warm, 0);
  }
  const double before = residentMegabytes();
  double tb = 787000000;
  vidlark::LowerThirdBar bar([&tb] { return tb; });
  vidlark::LowerThirdBarSettings settings;
  settings.text = ticker(static_cast<int>(state.range(0)));
  settings.forceScroll = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bar.render(settings, 0));
    tb += 1.0 / 30;
  }
  state.counters["rss_growth_MB"] = residentMegabytes() - before;
}

// The first frame after the text changed (a new headline each iteration): the line is laid out afresh.
void BM_LowerThirdBarTickerFirstFrame(benchmark::State& state) {
  double tb = 787000000;
  vidlark::LowerThirdBar bar([&tb] { return tb; });
  vidlark::LowerThirdBarSettings settings;
  const QString text = ticker(static_cast<int>(state.range(0)) - 8);
  settings.forceScroll = true;
  int change = 0;
  for (auto _ : state) {
    settings.text = QStringLiteral("%1 ").arg(++change, 7) + text;
    benchmark::DoNotOptimize(bar.render(settings, 0));
    tb += 1.0 / 30;
  }
}

// The first frame after the text changed to another mixed-script ticker, with the text made in that frame (as a bar
// without a maker beside it does): what laying a text out and drawing it costs, the fonts loaded and the glyphs
// known.
void BM_LowerThirdBarMixedTickerFirstFrame(benchmark::State& state) {
  double tb = 787000000;
  vidlark::LowerThirdBar bar([&tb] { return tb; });
  vidlark::LowerThirdBarSettings settings;
  const QString text = vidlark::bench::mixedTicker(static_cast<int>(state.range(0)) - 8);
  settings.forceScroll = true;
  settings.text = text;
  bar.render(settings, 0);
  int change = 0;
  for (auto _ : state) {
    settings.text = QStringLiteral("%1 ").arg(++change, 7) + text;
    benchmark::DoNotOptimize(bar.render(settings, 0));
    tb += 1.0 / 30;
  }
}

BENCHMARK(BM_LowerThirdBarMixedTickerFirstFrame)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerThirdBarTicker)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerThirdBarTickerFirstFrame)->Arg(60)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowerThirdBarStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerThirdBarScrolling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LowerThirdBarScrollingSafeArea)->Unit(benchmark::kMicrosecond);

}  // namespace
