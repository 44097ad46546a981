#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shared/FrameBridge.h"
#include "shared/FrameStateFile.h"
#include "shared/SharedContainer.h"

namespace {

// A private runtime folder for the run, removed afterwards. The real runtime folder is a tmpfs, as /dev/shm is.
class ScratchRuntime {
 public:
  explicit ScratchRuntime(const std::filesystem::path& base = "/dev/shm") {
    std::string pattern = (base / "vidlark-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      root_ = pattern;
    }
  }
  ~ScratchRuntime() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::filesystem::path& root() const { return root_; }
  std::optional<std::filesystem::path> container() const { return vidlark::SharedContainer::containerIn(root_); }

 private:
  std::filesystem::path root_;
};

// One state write per rendered frame (about 30 a second), with the container lookup the renderer pays for it.
void writeStates(benchmark::State& state, const ScratchRuntime& runtime) {
  ::setenv("XDG_RUNTIME_DIR", runtime.root().c_str(), 1);
  std::uint64_t generation = 0;
  for (auto _ : state) {
    vidlark::FrameBridge::writeState(++generation);
  }
}

void BM_WriteState(benchmark::State& state) {
  writeStates(state, ScratchRuntime());
}
BENCHMARK(BM_WriteState);

// The same on a disk file system, where replacing a file by rename costs a flush of the new one.
void BM_WriteStateOnDisk(benchmark::State& state) {
  writeStates(state, ScratchRuntime(std::filesystem::temp_directory_path()));
}
BENCHMARK(BM_WriteStateOnDisk);

// The writer's record update under the frame lock: one 16-byte pwrite into frame_state.bin, kept open.
void BM_WriteStateInPlace(benchmark::State& state) {
  ScratchRuntime runtime;
  vidlark::FrameStateFile file(*runtime.container());
  std::uint64_t generation = 0;
  for (auto _ : state) {
    if (!file.write(vidlark::FrameState{++generation, vidlark::FrameBridge::wallClockNow()})) {
      state.SkipWithError("the record was not written");
      return;
    }
  }
}
BENCHMARK(BM_WriteStateInPlace);

// The extension's per-tick read of the state record.
void BM_ReadState(benchmark::State& state) {
  ScratchRuntime runtime;
  const auto container = runtime.container();
  vidlark::FrameBridge::writeState(container, 1, vidlark::FrameBridge::wallClockNow());
  for (auto _ : state) {
    benchmark::DoNotOptimize(vidlark::FrameBridge::readState(container));
  }
}
BENCHMARK(BM_ReadState);

// The extension's copy of one frame under the shared lock.
void BM_CopyFrame(benchmark::State& state) {
  ScratchRuntime runtime;
  const auto container = runtime.container();
  auto writer = vidlark::FrameBridge::openSharedBuffer(container, true);
  auto reader = vidlark::FrameBridge::openSharedBuffer(container, false);
  std::vector<std::uint8_t> out(vidlark::FrameBridge::bufferLength);
  for (auto _ : state) {
    benchmark::DoNotOptimize(reader->copyFrame(out.data(), vidlark::FrameBridge::bytesPerRow));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_CopyFrame);

// The extension's whole step under the shared lock: the state record read and the frame copied.
void BM_CopyFreshFrame(benchmark::State& state) {
  ScratchRuntime runtime;
  const auto container = runtime.container();
  auto writer = vidlark::FrameBridge::openSharedBuffer(container, true);
  auto reader = vidlark::FrameBridge::openSharedBuffer(container, false);
  std::vector<std::uint8_t> out(vidlark::FrameBridge::bufferLength);
  writer->writeFrame(out.data(), 1, 4.0e9);  // a record from the future stays fresh
  for (auto _ : state) {
    if (reader->copyFrameIfFresh(vidlark::FrameBridge::wallClockNow(), out.data(), vidlark::FrameBridge::bytesPerRow) !=
        vidlark::SharedFrameBuffer::CopyResult::copied) {
      state.SkipWithError("the frame was not copied");
      return;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(out.size()));
}
BENCHMARK(BM_CopyFreshFrame);

// The application's span under the exclusive lock: the being-written mark, the copy in and the complete record.
void BM_WriteFrame(benchmark::State& state) {
  ScratchRuntime runtime;
  const auto container = runtime.container();
  auto writer = vidlark::FrameBridge::openSharedBuffer(container, true);
  const std::vector<std::uint8_t> frame(vidlark::FrameBridge::bufferLength, 0x3c);
  std::uint64_t generation = 0;
  for (auto _ : state) {
    if (!writer->writeFrame(frame.data(), ++generation, vidlark::FrameBridge::wallClockNow())) {
      state.SkipWithError("the frame was not written");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
}
BENCHMARK(BM_WriteFrame);

// The writer's locked span as the application has it: one frame every 1/30 s, rendered (here: rewritten) in memory of
// its own between frames, then published under the exclusive lock. Each iteration's time is that one span, from
// taking the lock to letting it go (the being-written mark, the copy in and the complete record); the counters give
// its median, 99th percentile and worst case in milliseconds over the run.
void BM_LockedSpanAtThirtyFramesPerSecond(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ScratchRuntime runtime;
  const auto container = runtime.container();
  auto writer = vidlark::FrameBridge::openSharedBuffer(container, true);
  if (!writer) {
    state.SkipWithError("no frame buffer");
    return;
  }
  std::vector<std::uint8_t> frame(vidlark::FrameBridge::bufferLength);
  std::vector<double> spans;
  spans.reserve(static_cast<std::size_t>(state.max_iterations));
  std::uint64_t generation = 0;
  auto nextFrame = Clock::now();
  for (auto _ : state) {
    std::memset(frame.data(), static_cast<int>(generation & 0xff), frame.size());
    nextFrame += std::chrono::nanoseconds(1'000'000'000 / 30);
    std::this_thread::sleep_until(nextFrame);
    const auto start = Clock::now();
    if (!writer->writeFrame(frame.data(), ++generation, vidlark::FrameBridge::wallClockNow())) {
      state.SkipWithError("the frame was not written");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    spans.push_back(seconds * 1000.0);
  }
  std::sort(spans.begin(), spans.end());
  const auto at = [&](double fraction) {
    return spans[std::min(spans.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(spans.size())))];
  };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = spans.back();
}
// 30 s of frames at 30 fps.
BENCHMARK(BM_LockedSpanAtThirtyFramesPerSecond)->Iterations(900)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
