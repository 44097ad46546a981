// Draws the live preview's effect imitations of the test picture at one clock value (seconds since 2001-01-01 UTC)
// and writes a contact sheet (four columns, every imitation at the preview size, its raw value under it) as PNG:
//   preview_imitation_sheet <out.png> [t] [--size WIDTHxHEIGHT]
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/VideoEffect.h"
#include "mainwindow/EffectImitationLayer.h"
#include "tools/EffectTestPicture.h"

int main(int argc, char** argv) {
  using namespace vidlark;
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_imitation_sheet <out.png> [t] [--size WIDTHxHEIGHT]\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const double t = argc > 2 ? std::strtod(argv[2], nullptr) : 787000000.25;
  // The default is the preview size; the picture is drawn at this size and is not aspect-filled.
  int width = 480, height = 270;
  if (argc > 4 && std::string(argv[3]) == "--size") {
    if (std::sscanf(argv[4], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "bad size\n");
      return 2;
    }
  }

  const QImage picture = tools::effectTestImage(width, height);
  constexpr int kColumns = 4, kLabel = 28, kGap = 8;
  const int rows = static_cast<int>((allVideoEffects.size() + kColumns - 1) / kColumns);
  // Each cell takes its width plus a gap, with one more gap at the left: at 480 by 270 the sheet
  // is 4 * 488 + 8 = 1960 wide, and each row is 270 + 28 + 8 = 306 tall.
  QImage sheet(kColumns * (width + kGap) + kGap, rows * (height + kLabel + kGap) + kGap,
               QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(24, 24, 24));

  mainwindow::EffectImitationLayer layer;
  QPainter painter(&sheet);
  QFont font;
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(Qt::white);
  for (std::size_t i = 0; i < allVideoEffects.size(); ++i) {
    const std::string_view raw = rawValue(allVideoEffects[i]);
    // The case's raw value is passed to the layer as its name and also shown as the label.
    const QString name = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
    // One layer object is reused for every case.
    const QImage out = layer.effectPreviewLayer(picture, name, t);
    const int x = kGap + static_cast<int>(i % kColumns) * (width + kGap);
    const int y = kGap + static_cast<int>(i / kColumns) * (height + kLabel + kGap);
    // The cell is filled black first, so any transparent parts of the imitation show black instead
    // of the sheet's grey.
    painter.fillRect(QRect(x, y, width, height), Qt::black);
    // Drawn at its own size with no scaling, unlike the effect contact sheet.
    painter.drawImage(QPoint(x, y), out);
    painter.drawText(QRect(x, y + height, width, kLabel), Qt::AlignCenter, name);
  }
  painter.end();
  // The format is named explicitly, so the file is PNG whatever its suffix.
  if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
