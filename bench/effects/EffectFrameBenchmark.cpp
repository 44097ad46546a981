#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "effects/VideoEffect.h"
#include "effects/VideoEffectPipeline.h"
#include "platform/gfx/Context.h"
#include "tools/EffectTestPicture.h"

namespace vidlark {
namespace {

// One frame of an effect per iteration: the dispatch on the 1280 x 720 test picture and the render into a BGRA8
// frame, as the compositor does it, on 1 or 2 threads. t moves by a 30 fps frame each time, from a realistic frame
// time, so effects that animate do their work at full magnitude.
void BM_EffectFrame(benchmark::State& state) {
  const auto effect = allVideoEffects[static_cast<std::size_t>(state.range(0))];
  const int threads = static_cast<int>(state.range(1));
  const gfx::Image picture = tools::effectTestPicture(1280, 720);
  gfx::Context context(threads);
  effects::EffectState effectState(threads);
  std::vector<std::uint8_t> frame(1280 * 720 * 4);
  double t = 787000000.0;
  for (auto _ : state) {
    const gfx::Image result = effects::applyVideoEffect(effect, picture, t, 82.8, effectState);
    context.render(result, {0, 0, 1280, 720}, frame.data(), 1280 * 4);
    benchmark::DoNotOptimize(frame.data());
    t += 1.0 / 30;
  }
  state.SetLabel(std::string(rawValue(effect)) + ", " + std::to_string(threads) +
                 (threads == 1 ? " thread" : " threads"));
}

void effectCases(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < allVideoEffects.size(); ++i) {
    for (int threads : {1, 2}) {
      b->Args({static_cast<std::int64_t>(i), threads});
    }
  }
}

// The yardstick quoted with the effect figures, measured in the same run: one 1280 x 720 BGRA frame copied.
void BM_MemcpyFrame(benchmark::State& state) {
  constexpr std::size_t kFrameBytes = 1280 * 720 * 4;
  std::vector<std::uint8_t> source(kFrameBytes, 0x5a);
  std::vector<std::uint8_t> destination(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectFrame)
    ->ArgNames({"effect", "threads"})
    ->Apply(effectCases)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vidlark
