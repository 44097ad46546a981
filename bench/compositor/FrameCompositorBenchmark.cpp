#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
