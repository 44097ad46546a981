// Renders the floating image and the camera box in their styles to PNG files, one frame each, to look at:
//   BoxStyleSheet [output directory]
// The camera, the floating image and the video are drawn here, so the frames show the styling and nothing else.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "compositor/CompositorGeometry.h"
#include "compositor/FrameCompositor.h"
#include "platform/gfx/Context.h"

namespace {

using namespace vidlark;

// Wraps a picture as a VideoFrame: the premultiplied copy lives in a shared_ptr stored in owner,
// so data stays valid for as long as any copy of the frame exists.
media::VideoFrame frameOf(const QImage& picture) {
  auto held = std::make_shared<QImage>(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  media::VideoFrame frame;
  frame.width = held->width();
  frame.height = held->height();
  frame.stride = static_cast<int>(held->bytesPerLine());
  frame.data = held->constBits();
  frame.owner = held;
  return frame;
}

// A room-like camera picture: a warm gradient with a grid, so tilts and shadows are easy to see.
QImage cameraPicture() {
  QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient wall(0, 0, 1280, 720);
  wall.setColorAt(0, QColor(214, 196, 170));
  wall.setColorAt(1, QColor(120, 104, 92));
  painter.fillRect(image.rect(), wall);
  painter.setPen(QPen(QColor(90, 80, 70), 1));
  for (int x = 0; x < 1280; x += 80) {
    painter.drawLine(x, 0, x, 720);
  }
  for (int y = 0; y < 720; y += 80) {
    painter.drawLine(0, y, 1280, y);
  }
  painter.setBrush(QColor(60, 70, 90));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(640, 330), 120, 150);
  return image;
}

// A slide-like floating image with a transparent top-right corner, so the border fill shows through.
QImage floatingPicture() {
  QImage image(800, 450, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 450);
  sky.setColorAt(0, QColor(40, 90, 200));
  sky.setColorAt(1, QColor(230, 120, 60));
  QPainterPath shape;
  shape.addRect(0, 0, 800, 450);
  QPainterPath notch;
  notch.addEllipse(QPointF(800, 0), 160, 160);
  painter.fillPath(shape.subtracted(notch), sky);
  painter.setBrush(QColor(250, 240, 90));
  painter.drawEllipse(QPointF(260, 200), 90, 90);
  painter.setPen(QPen(Qt::white, 6));
  painter.drawText(QRectF(0, 330, 800, 100), Qt::AlignCenter, QStringLiteral("SLIDE 1"));
  return image;
}

// A 1920 x 1080 video picture: a dark-to-teal gradient with twelve discs at x 80 to 1840 in three
// rows, y 340, 540 and 740 from (i % 3) - 1, so its scaling and placement inside the camera box
// are visible.
QImage videoPicture() {
  QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  QLinearGradient sea(0, 0, 0, 1080);
  sea.setColorAt(0, QColor(20, 30, 60));
  sea.setColorAt(1, QColor(30, 140, 150));
  painter.fillRect(image.rect(), sea);
  painter.setBrush(QColor(240, 220, 200));
  painter.setPen(Qt::NoPen);
  for (int i = 0; i < 12; ++i) {
    painter.drawEllipse(QPointF(160 * i + 80, 540 + 200 * ((i % 3) - 1)), 40, 40);
  }
  return image;
}

// A video source that returns the same frame every time it is asked.
class StillVideo final : public VideoFrameSource {
 public:
  explicit StillVideo(media::VideoFrame frame) : frame_(std::move(frame)) {}
  std::optional<media::VideoFrame> currentFrame() override { return frame_; }

 private:
  media::VideoFrame frame_;
};

// One output image: its file name and the settings it is drawn with; corner places both the
// floating image and the camera box.
struct Sheet {
  const char* name;
  bool border;
  bool fancy;
  bool fullScreen;
  const char* corner;
  bool video;
};

}  // namespace

int main(int argc, char** argv) {
  // Set before the application object is made, so Qt needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);

  // mkdtemp fills in the XXXXXX inside this writable array.
  char pattern[] = "/tmp/vidlark-boxes-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path container = made;
  // The floating image goes into the folder that the compositor is given as its container below.
  if (!floatingPicture().save(QString::fromStdString((container / "overlay.png").string()))) {
    std::fprintf(stderr, "cannot write the floating image\n");
    return 1;
  }

  auto suite = std::make_shared<settings::SettingsStore>();
  FrameCompositor::Options options;
  options.suite = suite;
  // The callback always returns the temporary folder made above.
  options.container = [container] { return std::optional<std::filesystem::path>(container); };
  FrameCompositor compositor(std::move(options));
  auto video = std::make_shared<StillVideo>(frameOf(videoPicture()));
  const media::VideoFrame camera = frameOf(cameraPicture());
  gfx::Context context(2);

  const std::vector<Sheet> sheets = {
      {"floating-plain", false, false, false, "bottomRight", false},
      {"floating-bordered", true, false, false, "bottomRight", false},
      {"floating-fancy-bottomRight", true, true, false, "bottomRight", false},
      {"floating-fancy-bottomLeft", true, true, false, "bottomLeft", false},
      {"floating-fancy-topLeft", true, true, false, "topLeft", false},
      {"floating-fancy-fullScreen", true, true, true, "bottomRight", false},
      {"video-camera-box", true, false, false, "bottomRight", true},
  };
  // Settings carry over from one sheet to the next, so each sheet sets every key it depends on.
  for (const Sheet& sheet : sheets) {
    suite->set(SharedSettingsKey::overlayBorderEnabled, sheet.border);
    suite->set(SharedSettingsKey::fancyModeEnabled, sheet.fancy);
    suite->set(SharedSettingsKey::isOverlayFullScreen, sheet.fullScreen);
    // A width fraction of 0.8 for the full-screen sheet and 0.32 for the others.
    suite->set(SharedSettingsKey::overlayWidthFraction, sheet.fullScreen ? 0.8 : 0.32);
    suite->set(SharedSettingsKey::overlayPlacement, QString(sheet.corner));
    suite->set(SharedSettingsKey::videoCameraPiPEnabled, sheet.video);
    suite->set(SharedSettingsKey::videoCameraPiPPlacement, QString(sheet.corner));
    // An empty weak_ptr gives the compositor no video source, so only the video sheet has the
    // still video behind the camera box.
    compositor.setVideoSource(sheet.video ? std::weak_ptr<VideoFrameSource>(video) : std::weak_ptr<VideoFrameSource>());

    QImage frame(static_cast<int>(kFrameWidth), static_cast<int>(kFrameHeight), QImage::Format_ARGB32_Premultiplied);
    // Renders the composed frame straight into the QImage's pixel buffer, using its bytesPerLine
    // as the row stride.
    context.render(compositor.compose(camera), {0, 0, kFrameWidth, kFrameHeight}, frame.bits(), frame.bytesPerLine());
    const QString file = out + QStringLiteral("/") + QString::fromUtf8(sheet.name) + QStringLiteral(".png");
    if (!frame.save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
    // Each written path is printed to standard output.
    std::printf("%s\n", qPrintable(file));
  }
  // Reached only when every sheet was written.
  std::filesystem::remove_all(container);
  return 0;
}
