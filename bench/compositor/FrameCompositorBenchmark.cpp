#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/effects/MixedTicker.h"
#include "compositor/FrameCompositor.h"
#include "effects/VideoEffect.h"
#include "overlay/RoundedCornerBoxStyle.h"
#include "shared/FrameBridge.h"
#include "testing/media/BgraTestFrame.h"

namespace vidlark {
namespace {

// A camera picture with some detail, so the sampling is not a flat copy.
media::VideoFrame cameraFrame() {
  return media::bgraTestFrame(1280, 720, [](int x, int y) { return std::array{x, y, x + y, 255}; });
}

// The floating image comes with its border (the default); fancy adds Fancy Mode to it.
enum Layers { plain = 0, floating = 1, bar = 2, floatingAndBar = 3, fancy = 5, fancyAndBar = 7 };

// keepPieces: the box styling keeps its size- and colour-dependent pieces and the compositor its finished floating
// box between frames (as the camera runs); off, every frame builds, tilts and samples the box afresh, as while the
// user drags its size.
void renderFrames(benchmark::State& state, int threads, int layers, bool keepPieces,
                  VideoEffect effect = VideoEffect::none) {
  char pattern[] = "/tmp/vidlark-bench-XXXXXX";
  const std::filesystem::path container = ::mkdtemp(pattern);
  auto suite = std::make_shared<settings::SettingsStore>();
  if (layers & floating) {
    QImage overlay(800, 450, QImage::Format_ARGB32);
    overlay.fill(QColor(200, 40, 40, 230));
    overlay.save(QString::fromStdString((container / "overlay.png").string()));
  } else {
    suite->set(SharedSettingsKey::overlayImageEnabled, false);
  }
  suite->set(SharedSettingsKey::fancyModeEnabled, (layers & 4) != 0);
  suite->set(SharedSettingsKey::lowerThirdEnabled, (layers & bar) != 0);
  suite->set(SharedSettingsKey::lowerThirdText, QStringLiteral("Live from the studio: Ada Lovelace, guest"));
  suite->set(SharedSettingsKey::videoEffect, QString::fromUtf8(rawValue(effect).data()));

  FrameCompositor::Options options;
  options.threads = threads;
  options.suite = suite;
  options.container = [container] { return std::optional<std::filesystem::path>(container); };
  BoxStyleCache::Options cache;
  cache.keep = keepPieces;
  cache.threads = threads;
  options.boxStyle = std::make_shared<RoundedCornerBoxStyle>(cache);
  options.keepFloatingBox = keepPieces;
  options.keptAssetsAtOnce = true;
  FrameCompositor compositor(std::move(options));
  compositor.setFrameBuffer(*FrameBridge::openSharedBuffer(container, true));
  const media::VideoFrame frame = cameraFrame();
  // The fonts are loaded and the first pieces made before the timed frames.
  compositor.renderFrame(frame);

  for (auto _ : state) {
    compositor.renderFrame(frame);
  }
  state.SetLabel(std::string(rawValue(effect)) + ", " + std::to_string(threads) +
                 (threads == 1 ? " thread" : " threads"));
  std::filesystem::remove_all(container);
}

void BM_CompositorFrame(benchmark::State& state) {
  renderFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
}

// The styled boxes with every piece built afresh each frame, to show what keeping them saves and what Fancy Mode's
// decorations and tilt cost over the plain box when they must be built.
void BM_CompositorFrameFreshBoxPieces(benchmark::State& state) {
  renderFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
}

// The whole frame as a presenter may pick it: one of the heaviest effects under the floating image in Fancy Mode
// and the bar; with layers 0 the same effect alone, so the difference is what the layers add.
void BM_CompositorFrameWithEffect(benchmark::State& state) {
  const auto effect = allVideoEffects[static_cast<std::size_t>(state.range(1))];
  renderFrames(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(2)), true, effect);
}

void heavyEffectCases(benchmark::internal::Benchmark* b) {
  for (int threads : {1, 2}) {
    for (VideoEffect effect : {VideoEffect::dreamSequence, VideoEffect::flame, VideoEffect::drunkMode,
                               VideoEffect::snow, VideoEffect::missionControl}) {
      const auto at = std::find(allVideoEffects.begin(), allVideoEffects.end(), effect) - allVideoEffects.begin();
      for (int layers : {plain, fancyAndBar}) {
        b->Args({threads, static_cast<std::int64_t>(at), layers});
      }
    }
  }
}

// A compositor with no effect and no floating image, the bar on or off; a ticker of `length` mixed-script
// characters scrolls in it at 900 pixels a second (about 3 pixels a frame at the speed frames come here).
// `textAtOnce`: a new text is made in the frame that first needs it rather than beside the frames.
struct TickerCompositor {
  TickerCompositor(int threads, bool barOn, int length, bool textAtOnce) {
    char pattern[] = "/tmp/vidlark-bench-XXXXXX";
    container = ::mkdtemp(pattern);
    suite->set(SharedSettingsKey::overlayImageEnabled, false);
    suite->set(SharedSettingsKey::lowerThirdEnabled, barOn);
    suite->set(SharedSettingsKey::lowerThirdAlwaysScroll, true);
    suite->set(SharedSettingsKey::lowerThirdScrollSpeed, 900.0);
    suite->set(SharedSettingsKey::lowerThirdText, bench::mixedTicker(length));
    FrameCompositor::Options options;
    options.threads = threads;
    options.suite = suite;
    options.container = [dir = container] { return std::optional<std::filesystem::path>(dir); };
    options.keptAssetsAtOnce = textAtOnce;
    compositor = std::make_unique<FrameCompositor>(std::move(options));
    compositor->setFrameBuffer(*FrameBridge::openSharedBuffer(container, true));
  }
  ~TickerCompositor() {
    compositor.reset();
    std::filesystem::remove_all(container);
  }

  std::filesystem::path container;
  std::shared_ptr<settings::SettingsStore> suite = std::make_shared<settings::SettingsStore>();
  std::unique_ptr<FrameCompositor> compositor;
};

// Whole frames with a scrolling ticker, against the same frames without the bar: the difference is what the
// scrolling bar adds to a composited frame. The text is made in the first frame, before the timed ones.
void BM_CompositorScrollingBar(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  TickerCompositor ticker(threads, state.range(1) != 0, static_cast<int>(state.range(2)), true);
  const media::VideoFrame frame = cameraFrame();
  for (int i = 0; i < 30; ++i) {
    ticker.compositor->renderFrame(frame);
  }
  for (auto _ : state) {
    ticker.compositor->renderFrame(frame);
  }
  state.SetLabel(std::string(state.range(1) ? "scrolling bar" : "no bar") + ", " + std::to_string(threads) +
                 " threads");
}

// The frames after the bar's text changed to another ticker of 2,000 mixed-script characters (the fonts loaded and
// the glyphs known), as the camera runs: each iteration stores a new text and renders a frame every 40 ms for
// 400 ms. The time is that of the frame right after the change; `slowest` is the slowest of the frames that
// follow it (among them the first that shows the new text), averaged over the changes.
void BM_CompositorFrameAfterBarTextChange(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int threads = static_cast<int>(state.range(0));
  TickerCompositor ticker(threads, true, static_cast<int>(state.range(1)), false);
  const media::VideoFrame frame = cameraFrame();
  const QString text = bench::mixedTicker(static_cast<int>(state.range(1)) - 8);
  auto timedFrame = [&] {
    const Clock::time_point start = Clock::now();
    ticker.compositor->renderFrame(frame);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  auto runFor = [&](int frames) {
    double slowest = 0;
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      slowest = std::max(slowest, timedFrame());
    }
    return slowest;
  };
  timedFrame();
  runFor(15);
  int change = 0;
  double slowestSum = 0;
  for (auto _ : state) {
    ticker.suite->set(SharedSettingsKey::lowerThirdText, QStringLiteral("%1 ").arg(++change, 7) + text);
    const double first = timedFrame();
    state.SetIterationTime(first);
    slowestSum += std::max(first, runFor(10));
  }
  state.counters["slowest_ms"] = benchmark::Counter(slowestSum * 1000 / std::max(change, 1));
  state.SetLabel(std::to_string(threads) + " threads");
}

BENCHMARK(BM_CompositorScrollingBar)
    ->ArgNames({"threads", "bar", "chars"})
    ->ArgsProduct({{2}, {0, 1}, {60, 2000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositorFrameAfterBarTextChange)
    ->ArgNames({"threads", "chars"})
    ->Args({2, 2000})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_CompositorFrame)
    ->ArgNames({"threads", "layers"})
    ->ArgsProduct({{1, 2}, {plain, floating, bar, floatingAndBar, fancy, fancyAndBar}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositorFrameWithEffect)
    ->ArgNames({"threads", "effect", "layers"})
    ->Apply(heavyEffectCases)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CompositorFrameFreshBoxPieces)
    ->ArgNames({"threads", "layers"})
    ->ArgsProduct({{1, 2}, {floating, fancy}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vidlark

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
