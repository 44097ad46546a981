#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/effects/BenchApplication.h"
#include "lowerthird/LowerThirdBarPreviewView.h"

namespace {

using vidlark::lowerthird::LowerThirdBarPreviewPainter;
using vidlark::lowerthird::LowerThirdBarPreviewView;

// One tick of the bar preview per iteration on one thread: the design window's 46.5-point bar, 360 points wide,
// scrolling a headline ticker, the clock moving by a 60 Hz frame each time. The argument is the device pixel ratio.
void BM_BarPreviewTickScrolling360(benchmark::State& state) {
  vidlark::bench::ensureGuiApplication();
  const double ratio = static_cast<double>(state.range(0));
  QImage target(static_cast<int>(360 * ratio), static_cast<int>(130 * ratio), QImage::Format_ARGB32_Premultiplied);
  target.setDevicePixelRatio(ratio);
  LowerThirdBarPreviewView view;
  view.text = QString::fromUtf16(
      u"Markets close higher as rates hold steady   \u2022   Local team wins the cup in extra time   \u2022   "
      u"Storm warning lifted for the coast");
  view.placeholder = QStringLiteral("Lower-third text appears here");
  view.showBottomEdgeGradient = true;
  view.alwaysScroll = true;
  LowerThirdBarPreviewPainter painter;
  double time = 787000000;
  // The fonts load and the line is laid out once, outside the ticks.
  {
    QPainter warm(&target);
    painter.paint(warm, QRectF(0, 130 - 46.5, 360, 46.5), view, time);
  }
  for (auto _ : state) {
    QPainter p(&target);
    p.fillRect(QRectF(0, 0, 360, 130), QColor(0, 0, 0, 217));
    painter.paint(p, QRectF(0, 130 - 46.5, 360, 46.5), view, time);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
    time += 1.0 / 60;
  }
}

BENCHMARK(BM_BarPreviewTickScrolling360)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A repaint of the 360-point design-window preview at one pixel per point scrolling a ticker of 60 or 2,000
// characters: only the glyphs that show are drawn, so both cost about the same.
void BM_BarPreviewTickerRepaint360(benchmark::State& state) {
  vidlark::bench::ensureGuiApplication();
  QImage target(360, 130, QImage::Format_ARGB32_Premultiplied);
  LowerThirdBarPreviewView view;
  QString text;
  for (int i = 0; text.size() < state.range(0); ++i) {
    text += QStringLiteral("Headline %1: markets close higher as rates hold steady   \u2022   ").arg(i);
  }
  view.text = text.left(static_cast<qsizetype>(state.range(0)));
  view.showBottomEdgeGradient = true;
  view.alwaysScroll = true;
  LowerThirdBarPreviewPainter painter;
  double time = 787000000;
  {
    QPainter warm(&target);
    painter.paint(warm, QRectF(0, 130 - 46.5, 360, 46.5), view, time);
  }
  for (auto _ : state) {
    QPainter p(&target);
    painter.paint(p, QRectF(0, 130 - 46.5, 360, 46.5), view, time);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
    time += 1.0 / 60;
  }
}

BENCHMARK(BM_BarPreviewTickerRepaint360)->Arg(60)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
