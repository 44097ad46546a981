#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "mainwindow/LivePreviewPainter.h"
#include "mainwindow/PreviewBarPainter.h"
#include "mainwindow/PreviewEffectImitation.h"

namespace vidlark::mainwindow {
namespace {

void ensureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) {
    return;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  static int argc = 1;
  static char name[] = "bench_mainwindow";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

QImage overlayPicture() {
  QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 800, 600);
  gradient.setColorAt(0, QColor(0xE0, 0x7A, 0x5F));
  gradient.setColorAt(1, QColor(0x3D, 0x5A, 0x80));
  painter.fillRect(image.rect(), gradient);
  return image;
}

// One repaint of a 640 x 360 preview as the window's timer drives it: Fancy Mode on, the bar on with its marquee
// scrolling (what makes the timer run), the layers already made (the first repaint after a change makes them; see
// the cold case).
void BM_PreviewRepaintFancyMode(benchmark::State& state) {
  ensureGuiApplication();
  LivePreviewPainter painter(makePreviewEffectImitation(), makePreviewBarPainter());
  LivePreviewInputs in;
  in.overlayImage = overlayPicture();
  in.fancyModeEnabled = true;
  in.placement = OverlayPlacement::bottomRight;
  in.lowerThirdEnabled = true;
  in.safeAreaEnabled = true;
  in.bar.text = QStringLiteral("Live from the studio: the quarterly town hall");
  in.bar.alwaysScroll = true;
  QImage target(640, 360, QImage::Format_ARGB32_Premultiplied);
  double t = 0;
  for (auto _ : state) {
    target.fill(Qt::transparent);
    QPainter p(&target);
    painter.paint(p, in, QSizeF(640, 360), 1.0, t);
    p.end();
    t += 1.0 / 30;
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PreviewRepaintFancyMode)->Unit(benchmark::kMillisecond);

// The first repaint after the image, its corner or its look changed: the styled, tilted layer is made anew.
void BM_PreviewRepaintFancyModeCold(benchmark::State& state) {
  ensureGuiApplication();
  LivePreviewPainter painter(makePreviewEffectImitation(), makePreviewBarPainter());
  LivePreviewInputs in;
  in.overlayImage = overlayPicture();
  in.fancyModeEnabled = true;
  in.lowerThirdEnabled = true;
  QImage target(640, 360, QImage::Format_ARGB32_Premultiplied);
  bool left = false;
  for (auto _ : state) {
    in.placement = left ? OverlayPlacement::bottomLeft : OverlayPlacement::bottomRight;
    left = !left;
    QPainter p(&target);
    painter.paint(p, in, QSizeF(640, 360), 1.0, 0);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PreviewRepaintFancyModeCold)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vidlark::mainwindow
