// Renders one effect on the test picture (or a picture file) at a given frame time and writes the frame as PNG:
//   render_effect <effect> <t> <out.png> [--size WIDTHxHEIGHT] [--input picture.png] [--inset R]
// <effect> is the stored name of the case ("oldTV", "securityCam", ...); t is seconds since 2001-01-01 UTC. A
// picture of another aspect ratio is aspect-filled as camera pictures are, so --size 1280x960 shows the effect on
// an extent that starts 120 rows below the frame.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compositor/CompositorGeometry.h"
#include "effects/VideoEffect.h"
#include "effects/VideoEffectPipeline.h"
#include "tools/EffectTestPicture.h"
#include "tools/EffectToolSupport.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: render_effect <effect> <t> <out.png> [--size WIDTHxHEIGHT] [--input picture.png] "
               "[--inset R]\neffects:");
  for (vidlark::VideoEffect effect : vidlark::allVideoEffects) {
    std::fprintf(stderr, " %s", std::string(vidlark::rawValue(effect)).c_str());
  }
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vidlark;
  if (argc < 4) {
    return usage();
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);

  const std::optional<VideoEffect> effect = videoEffectFromRawValue(std::string_view(argv[1]));
  if (!effect) {
    std::fprintf(stderr, "unknown effect '%s'\n", argv[1]);
    return usage();
  }
  char* end = nullptr;
  const double t = std::strtod(argv[2], &end);
  if (end == argv[2]) {
    std::fprintf(stderr, "t must be a number\n");
    return usage();
  }
  const QString out = QString::fromLocal8Bit(argv[3]);
  int width = 1280, height = 720;
  double inset = 0;
  QString input;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--size") {
      if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        return usage();
      }
    } else if (option == "--input") {
      input = QString::fromLocal8Bit(argv[i + 1]);
    } else if (option == "--inset") {
      inset = std::strtod(argv[i + 1], nullptr);
    } else {
      return usage();
    }
  }

  gfx::Image picture;
  if (!input.isEmpty()) {
    QImage file(input);
    if (file.isNull()) {
      std::fprintf(stderr, "cannot read %s\n", qPrintable(input));
      return 1;
    }
    picture = gfx::Image::fromQImage(file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  } else {
    picture = tools::effectTestPicture(width, height);
  }
  picture = aspectFill(picture, kFrameWidth, kFrameHeight);

  effects::EffectState state;
  gfx::Context context(2);
  const gfx::Image result = effects::applyVideoEffect(*effect, picture, t, inset, state);
  const QImage frame = tools::renderFrame(context, result);
  if (!frame.save(out, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
