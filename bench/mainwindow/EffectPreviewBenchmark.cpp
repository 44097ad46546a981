// One tick of every effect imitation of the live preview, the t-independent pieces already kept (as while an
// effect is shown). OpenCV runs on the calling thread; Qt's raster engine may hand large blends to its own pool,
// so the tick's CPU time is taken over the whole process: the time one thread would need.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <opencv2/core.hpp>
#include <string>

#include "bench/effects/BenchApplication.h"
#include "effects/VideoEffect.h"
#include "mainwindow/EffectImitationLayer.h"
#include "tools/EffectTestPicture.h"

namespace {

using namespace vidlark;

void previewTick(benchmark::State& state, VideoEffect effect) {
  bench::ensureGuiApplication();
  cv::setNumThreads(1);
  const QImage picture = tools::effectTestImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string_view raw = rawValue(effect);
  const QString name = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
  mainwindow::EffectImitationLayer layer;
  double t = 787000000.0;
  layer.effectPreviewLayer(picture, name, t);
  for (auto _ : state) {
    t += 1.0 / 30;
    QImage out = layer.effectPreviewLayer(picture, name, t);
    benchmark::DoNotOptimize(out.constBits());
  }
}

// The first draw after a new picture or size: the kept pieces are made again.
void previewFirstDraw(benchmark::State& state, VideoEffect effect) {
  bench::ensureGuiApplication();
  cv::setNumThreads(1);
  const QImage picture = tools::effectTestImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string_view raw = rawValue(effect);
  const QString name = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
  mainwindow::EffectImitationLayer layer;
  double t = 787000000.0;
  for (auto _ : state) {
    QImage changed = picture.copy();  // a new cache key, as a new poster or size gives
    t += 1.0 / 30;
    QImage out = layer.effectPreviewLayer(changed, name, t);
    benchmark::DoNotOptimize(out.constBits());
  }
}

const bool registered = [] {
  for (const VideoEffect effect : allVideoEffects) {
    if (effect == VideoEffect::none) {
      continue;
    }
    // 806 x 453: the preview at the main window's default size. The budget there is 4 ms a tick (about 12 % of a
    // core at 30 ticks a second).
    benchmark::RegisterBenchmark(("PreviewImitation/" + std::string(rawValue(effect))).c_str(), previewTick, effect)
        ->Args({640, 360})
        ->Args({806, 453})
        ->Args({1280, 720})
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("PreviewImitationFirstDraw/" + std::string(rawValue(effect))).c_str(),
                                 previewFirstDraw, effect)
        ->Args({640, 360})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
