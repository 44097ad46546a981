// Renders every effect case through the effect dispatch on the test picture at one frame time and writes a
// contact sheet (four columns, each frame at three eighths of its size, the case name under it) as PNG:
//   effect_contact_sheet <out.png> [t] [--size WIDTHxHEIGHT]
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compositor/CompositorGeometry.h"
#include "effects/VideoEffect.h"
#include "effects/VideoEffectPipeline.h"
#include "tools/EffectTestPicture.h"
#include "tools/EffectToolSupport.h"

int main(int argc, char** argv) {
  using namespace vidlark;
  if (argc < 2) {
    std::fprintf(stderr, "usage: effect_contact_sheet <out.png> [t] [--size WIDTHxHEIGHT]\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const double t = argc > 2 ? std::strtod(argv[2], nullptr) : 787000000.25;
  int width = 1280, height = 720;
  // --size is only read as the third and fourth arguments, so t has to be given before it.
  if (argc > 4 && std::string(argv[3]) == "--size") {
    // "%dx%d" reads, for example, "1280x960" as 1280 and 960; anything after the second number is
    // ignored.
    if (std::sscanf(argv[4], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
      std::fprintf(stderr, "bad size\n");
      return 2;
    }
  }

  // The picture is aspect-filled to the compositor's frame size, as camera pictures are, before
  // any effect sees it.
  const gfx::Image picture = aspectFill(tools::effectTestPicture(width, height), kFrameWidth, kFrameHeight);
  constexpr int kColumns = 4, kThumbWidth = 480, kThumbHeight = 270, kLabel = 28;
  // Rounds up so a partial last row still gets space: 10 cases give (10 + 3) / 4 = 3 rows.
  const int rows = static_cast<int>((allVideoEffects.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * kThumbWidth, rows * (kThumbHeight + kLabel), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(QColor(24, 24, 24));

  // One state object is shared by every case, which are applied in list order.
  effects::EffectState state;
  gfx::Context context(2);
  QPainter painter(&sheet);
  // Smooth filtering, because each rendered frame is scaled down into a 480 by 270 cell.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QFont font;
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(Qt::white);
  for (std::size_t i = 0; i < allVideoEffects.size(); ++i) {
    const VideoEffect effect = allVideoEffects[i];
    const gfx::Image result = effects::applyVideoEffect(effect, picture, t, 0, state);
    // renderFrame reads the window 0, 0, 1280, 720 by default.
    const QImage frame = tools::renderFrame(context, result);
    // Cells fill left to right, then downward: case 5 lands in column 1, row 1, at x = 480, y =
    // 298.
    const int x = static_cast<int>(i % kColumns) * kThumbWidth;
    const int y = static_cast<int>(i / kColumns) * (kThumbHeight + kLabel);
    painter.drawImage(QRect(x, y, kThumbWidth, kThumbHeight), frame);
    painter.drawText(QRect(x, y + kThumbHeight, kThumbWidth, kLabel), Qt::AlignCenter,
                     QString::fromUtf8(std::string(rawValue(effect)).c_str()));
  }
  painter.end();
  // The format is named, so the output is PNG whatever the file's suffix.
  if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
