// Draws the camera's lower-third bar and the design window's 360-point bar preview for a line of text in each of
// several scripts (and a 2,000-character scrolling ticker), one under the other, and writes the sheet as PNG:
//   bar_script_sheet <out.png> [t]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bar/LowerThirdBar.h"
#include "lowerthird/LowerThirdBarPreviewView.h"
#include "tools/BarScriptLines.h"

int main(int argc, char** argv) {
  using namespace vidlark;
  if (argc < 2) {
    std::fprintf(stderr, "usage: bar_script_sheet <out.png> [t]\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Created only after QT_QPA_PLATFORM is set, so Qt picks the offscreen platform and needs no
  // display; the 0 passed to setenv keeps any platform the environment already names.
  QGuiApplication app(argc, argv);
  // Without an end pointer a non-numeric t is not rejected: strtod returns 0 and the sheet is
  // drawn at that time.
  const double t = argc > 2 ? std::strtod(argv[2], nullptr) : 787000000.25;

  QString ticker;
  // Whole headlines are appended until the text holds at least 2,000 UTF-16 units, so it usually
  // overshoots and left(2000) below cuts it to exactly 2,000.
  for (int i = 0; ticker.size() < 2000; ++i) {
    ticker += QStringLiteral("Headline %1: markets close higher   \u2022   ").arg(i);
  }
  std::vector<QString> lines = tools::barScriptLines();
  lines.push_back(ticker.left(2000));
  constexpr int kBarHeight = LowerThirdBar::kBandHeight, kPreviewWidth = 360, kGap = 6;
  constexpr double kPreviewHeight = 46.5;
  const int rowHeight = kBarHeight + kGap;
  // Each row is the bar height plus one gap below it, and one more gap sits at the top, so n lines
  // give n * (kBandHeight + 6) + 6 rows of pixels.
  QImage sheet(LowerThirdBar::kWidth + kGap + kPreviewWidth + 2 * kGap,
               static_cast<int>(lines.size()) * rowHeight + kGap, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(24, 24, 24));
  QPainter painter(&sheet);
  lowerthird::LowerThirdBarPreviewPainter preview;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LowerThirdBarSettings settings;
    settings.text = lines[i];
    // Only the last line, the ticker, is forced to scroll.
    settings.forceScroll = i + 1 == lines.size();
    // A fresh bar per row whose clock always returns t, so every row shows the same instant.
    LowerThirdBar bar([t] { return t; });
    const int top = kGap + static_cast<int>(i) * rowHeight;
    painter.drawImage(QPoint(kGap, top), bar.render(settings, 0));
    lowerthird::LowerThirdBarPreviewView view;
    view.text = lines[i];
    view.alwaysScroll = settings.forceScroll;
    view.showBottomEdgeGradient = true;
    // The preview sits right of the bar and is centred in its band: top + (kBandHeight - 46.5) /
    // 2.
    preview.paint(painter,
                  QRectF(2 * kGap + LowerThirdBar::kWidth, top + (kBarHeight - kPreviewHeight) / 2, kPreviewWidth,
                         kPreviewHeight),
                  view, t);
  }
  painter.end();
  // No format is given, so Qt chooses it from the file name's suffix.
  if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
