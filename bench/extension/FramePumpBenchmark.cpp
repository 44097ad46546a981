#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "extension/CameraExtensionProviderSource.h"
#include "platform/cmio/ExtensionHost.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/LoopbackOutput.h"
#include "platform/cmio/YuyvConverter.h"
#include "shared/FrameBridge.h"
#include "shared/SharedContainer.h"
#include "testing/cmio/TestHost.h"

namespace {

using namespace vidlark;

// Stands where the loopback host stands: converts every sample to YUYV (or only takes it), as before a write().
class ConvertingHost final : public cmio::ExtensionHost {
 public:
  ConvertingHost(bool convert, std::shared_ptr<dispatch::HelperThread> helper)
      : convert_(convert), yuyv_(1280 * 720 * 2), converter_(std::move(helper)) {}
  void streamSent(cmio::ExtensionStream&, const cmio::SampleBuffer& sample, cmio::StreamDiscontinuity,
                  std::uint64_t) override {
    cmio::PixelBuffer& picture = *sample.imageBuffer();
    cmio::PixelBufferLock lock(picture, cmio::PixelBuffer::LockFlags::readOnly);
    if (convert_) {
      cmio::LoopbackOutput::convert(picture, lock.baseAddress(), cmio::LoopbackPixelFormat::yuyv, 2560, yuyv_.data(),
                                    converter_);
    }
    benchmark::DoNotOptimize(lock.baseAddress());
    ++sent;
  }
  std::uint64_t sent = 0;

 private:
  bool convert_;
  std::vector<std::uint8_t> yuyv_;
  cmio::YuyvConverter converter_;  // on the context's frame helper, as the loopback host's
};

// A private container with a fresh frame in it; the manual clock never moves, so it stays fresh.
struct PumpSetup {
  explicit PumpSetup(bool convert) : host(convert, testHost.context().frameHelper()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vidlark-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      runtime = pattern;
      ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    }
    writer = FrameBridge::openSharedBuffer(true);
    std::vector<std::uint8_t> pixels(FrameBridge::bufferLength);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>(i * 13);
    }
    if (writer) {
      writer->writeFrame(pixels.data(), 1, testHost.wallClockSeconds());
    }
    source = std::make_unique<extension::CameraExtensionProviderSource>(testHost.context(), nullptr);
    cmio::ExtensionProvider::startService(source->provider(), host);
  }
  ~PumpSetup() {
    source.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
  }

  cmio::TestHost testHost;  // its context: the manual clock and a capturing log
  ConvertingHost host;
  std::filesystem::path runtime;
  std::optional<SharedFrameBuffer> writer;
  std::unique_ptr<extension::CameraExtensionProviderSource> source;
};

void runTicks(benchmark::State& state, bool convert) {
  PumpSetup setup(convert);
  auto& device = setup.source->deviceSource();
  device.generateFrame();  // maps frame.raw
  if (!device.hasFrameBufferMapping() || setup.host.sent != 1) {
    state.SkipWithError("the pump did not map the shared frame buffer");
    return;
  }
  for (auto _ : state) {
    device.generateFrame();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBridge::bufferLength));
}

// One tick with a fresh frame: pool buffer, state read and copy of 3,686,400 bytes under the shared lock, the copy
// into the pool buffer, send.
void BM_PumpTickCopy(benchmark::State& state) {
  runTicks(state, false);
}
BENCHMARK(BM_PumpTickCopy);

// The same tick as the real host takes it: plus the BGRA to YUYV conversion.
void BM_PumpTickCopyAndYuyv(benchmark::State& state) {
  runTicks(state, true);
}
BENCHMARK(BM_PumpTickCopyAndYuyv);

// The conversion alone: on one thread (argument 1), and in two halves as the loopback host does it before each
// write() (argument 2).
void BM_BgraToYuyv(benchmark::State& state) {
  std::vector<std::uint8_t> bgra(FrameBridge::bufferLength);
  for (std::size_t i = 0; i < bgra.size(); ++i) {
    bgra[i] = static_cast<std::uint8_t>(i * 13);
  }
  std::vector<std::uint8_t> yuyv(1280 * 720 * 2);
  cmio::YuyvConverter converter;
  const bool halves = state.range(0) == 2;
  for (auto _ : state) {
    if (halves) {
      converter.convert(bgra.data(), FrameBridge::bytesPerRow, yuyv.data(), 2560, 1280, 720);
    } else {
      cmio::convertBgraToYuyv(bgra.data(), FrameBridge::bytesPerRow, yuyv.data(), 2560, 1280, 720);
    }
    benchmark::DoNotOptimize(yuyv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBridge::bufferLength));
}
BENCHMARK(BM_BgraToYuyv)->Arg(1)->Arg(2);

// The yardstick, in the same run: one frame's bytes with memcpy.
void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<std::uint8_t> source(FrameBridge::bufferLength, 0x5a);
  std::vector<std::uint8_t> destination(FrameBridge::bufferLength);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), FrameBridge::bufferLength);
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBridge::bufferLength));
}
BENCHMARK(BM_MemcpyFrame);

}  // namespace
