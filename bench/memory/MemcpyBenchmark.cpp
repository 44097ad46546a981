#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// The yardstick the other benchmarks quote against: one 1280 x 720 BGRA frame copied with memcpy.
static void BM_MemcpyFrame(benchmark::State& state) {
  constexpr std::size_t kFrameBytes = 1280 * 720 * 4;
  std::vector<unsigned char> source(kFrameBytes, 0x5a);
  std::vector<unsigned char> destination(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
}
BENCHMARK(BM_MemcpyFrame);
