#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "compositor/CompositorGeometry.h"
#include "compositor/FrameCompositor.h"
#include "overlay/RoundedCornerBoxStyle.h"
#include "platform/gfx/Context.h"
#include "testing/media/BgraTestFrame.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

using Bgra = std::array<int, 4>;

constexpr Bgra kCamera = {40, 40, 220, 255};  // red
constexpr Bgra kOverlay = {255, 0, 0, 255};   // blue
constexpr Bgra kVideo = {60, 200, 60, 255};   // green
constexpr Bgra kBorder = {0x8A, 0x8A, 0x18, 255};

media::VideoFrame solidFrame(int width, int height, Bgra colour) {
  return media::bgraTestFrame(width, height, [colour](int, int) { return colour; });
}

class StillVideo final : public VideoFrameSource {
 public:
  std::optional<media::VideoFrame> currentFrame() override { return solidFrame(640, 360, kVideo); }
};

// A rendered frame, probed in image coordinates (y up from the bottom edge).
struct Frame {
  std::vector<std::uint8_t> bytes;

  Bgra at(double x, double y) const {
    const std::uint8_t* p = bytes.data() + (719 - static_cast<int>(y)) * 5120 + static_cast<int>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
};

std::string show(const Bgra& c) {
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]);
}

struct Difference {
  int count = 0;    // colour values that differ
  int largest = 0;  // by at most this
};
Difference difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  Difference d;
  if (a.size() != b.size()) {
    return {1 << 30, 255};
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int delta = std::abs(int(a[i]) - int(b[i]));
    d.count += delta > 0 ? 1 : 0;
    d.largest = std::max(d.largest, delta);
  }
  return d;
}

bool near(const Bgra& a, const Bgra& b, int tolerance = 2) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) {
      return false;
    }
  }
  return true;
}

// The compositor with its own box styling, the camera red, and the floating image a 16:9 picture (blue, or
// transparent in its left half) that 0.32 of the frame width makes 409.6 x 230.4.
class RoundedCornerBoxStyleTest : public ::testing::Test {
 protected:
  RoundedCornerBoxStyleTest() { build(true); }

  // keep: the styling keeps its pieces and the compositor its finished floating box, as the camera runs; off, both
  // are built afresh every frame.
  void build(bool keep) {
    const bool keepPieces = keep;
    BoxStyleCache::Options cache;
    cache.keep = keepPieces;
    cache.threads = 1;
    style = std::make_shared<RoundedCornerBoxStyle>(cache);
    FrameCompositor::Options options;
    options.threads = 1;
    options.suite = suite;
    options.container = [this] { return std::optional<std::filesystem::path>(dir.path()); };
    options.boxStyle = style;
    options.keepFloatingBox = keep;
    compositor = std::make_unique<FrameCompositor>(std::move(options));
  }

  void writeOverlay(bool transparentLeftHalf = false, QColor colour = Qt::blue) {
    QImage image(160, 90, QImage::Format_ARGB32);
    image.fill(colour);
    if (transparentLeftHalf) {
      for (int y = 0; y < 90; ++y) {
        for (int x = 0; x < 80; ++x) {
          image.setPixelColor(x, y, Qt::transparent);
        }
      }
    }
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "overlay.png").string())));
  }

  void set(const QString& key, settings::Value value) { suite->set(key, std::move(value)); }

  Frame render() {
    Frame frame;
    frame.bytes.resize(1280 * 720 * 4);
    context.render(compositor->compose(solidFrame(1280, 720, kCamera)), {0, 0, 1280, 720}, frame.bytes.data(), 5120);
    return frame;
  }

  test::TempDir dir;
  std::shared_ptr<settings::SettingsStore> suite = std::make_shared<settings::SettingsStore>();
  std::shared_ptr<RoundedCornerBoxStyle> style;
  std::unique_ptr<FrameCompositor> compositor;
  gfx::Context context{1};
};

#define EXPECT_COLOUR(frame, x, y, expected) \
  EXPECT_TRUE(near((frame).at(x, y), expected)) << "at " << (x) << ", " << (y) << ": " << show((frame).at(x, y))

TEST_F(RoundedCornerBoxStyleTest, BorderedBoxIs415x236AtItsCornerWithRoundedCornersAndADropShadow) {
  writeOverlay();
  // Border on (the default) at bottomRight, bar off: the box 415.6 x 236.4 at (840.4, 24), its mask 416 x 236.
  const Frame frame = render();
  EXPECT_COLOUR(frame, 1000, 140, kOverlay);
  // The 3-unit border on every side; the box's top is the mask's top row, at 24 + 236 (not 260.4).
  EXPECT_COLOUR(frame, 841, 140, kBorder);
  EXPECT_COLOUR(frame, 842, 140, kBorder);
  EXPECT_COLOUR(frame, 1254, 140, kBorder);
  EXPECT_COLOUR(frame, 1000, 24, kBorder);
  EXPECT_COLOUR(frame, 1000, 259, kBorder);
  EXPECT_COLOUR(frame, 841, 140, kBorder);
  // Just outside: the camera, darkened a little by the shadow, with nothing of the border colour (green 138).
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{839, 140}, {1000, 260}, {1000, 23}, {1257, 140}}) {
    EXPECT_LE(frame.at(x, y)[1], kCamera[1] + 2) << x << ", " << y;
    EXPECT_GT(frame.at(x, y)[2], 150) << x << ", " << y;
  }
  // Rounded corners: the corner pixels of the box are outside the shape, a little further in is the border.
  EXPECT_LE(frame.at(841, 25)[1], kCamera[1] + 2);
  EXPECT_LE(frame.at(1255, 258)[1], kCamera[1] + 2);
  EXPECT_COLOUR(frame, 841, 40, kBorder);
  // The shadow falls down: 4 below the box it is much darker than 4 above it, and gone 23 below.
  EXPECT_LT(frame.at(1000, 19)[2] + 8, frame.at(1000, 264)[2]);
  EXPECT_LT(frame.at(1000, 19)[2], kCamera[2] - 10);
  EXPECT_COLOUR(frame, 1000, 1, kCamera);
  EXPECT_COLOUR(frame, 800, 140, kCamera);
}

TEST_F(RoundedCornerBoxStyleTest, WithoutTheBorderTheImageFillsTheBoxOverTheBorderColour) {
  writeOverlay(true);
  set(SharedSettingsKey::overlayBorderEnabled, false);
  // 409.6 x 230.4 at (846.4, 24), the image's left half transparent.
  const Frame frame = render();
  EXPECT_COLOUR(frame, 900, 140, kBorder);  // the fill shows through, inside the rounded shape
  EXPECT_COLOUR(frame, 1200, 140, kOverlay);
  EXPECT_COLOUR(frame, 1253, 140, kOverlay);  // no border ring: the image reaches the box's edge
  EXPECT_COLOUR(frame, 1200, 252, kOverlay);
  EXPECT_LE(frame.at(847, 25)[1], kCamera[1] + 2);  // still rounded
  EXPECT_LE(frame.at(845, 140)[1], kCamera[1] + 2);

  set(SharedSettingsKey::overlayBorderColorHex, QString("#FFD700"));
  EXPECT_COLOUR(render(), 900, 140, (Bgra{0, 0xD7, 0xFF, 255}));
}

TEST_F(RoundedCornerBoxStyleTest, CameraBoxKeepsItsThreeUnitBorderWhenTheFloatingBorderIsOff) {
  writeOverlay();
  auto video = std::make_shared<StillVideo>();
  compositor->setVideoSource(video);
  set(SharedSettingsKey::videoCameraPiPEnabled, true);
  set(SharedSettingsKey::overlayBorderEnabled, false);
  set(SharedSettingsKey::fancyModeEnabled, true);  // never for the camera box
  struct Case {
    const char* colour;
    Bgra ring;
  };
  for (const Case& c : std::vector<Case>{{"188A8A", kBorder}, {"FF00FF", {255, 0, 255, 255}}}) {
    SCOPED_TRACE(c.colour);
    set(SharedSettingsKey::overlayBorderColorHex, QString(c.colour));
    // Camera at 0.26: 332.8 x 187.2, the box 338.8 x 193.2 at (917.2, 24), its mask 339 x 193.
    const Frame frame = render();
    EXPECT_COLOUR(frame, 1000, 120, kCamera);
    EXPECT_COLOUR(frame, 918, 120, c.ring);
    EXPECT_COLOUR(frame, 919, 120, c.ring);
    EXPECT_COLOUR(frame, 1254, 120, c.ring);
    EXPECT_COLOUR(frame, 1000, 25, c.ring);
    EXPECT_COLOUR(frame, 1000, 215, c.ring);
    EXPECT_COLOUR(frame, 921, 120, kCamera);
    EXPECT_COLOUR(frame, 1000, 28, kCamera);
    // Outside: the video, darker below (the normal shadow), untouched far off; no floating image, no tilt.
    EXPECT_LE(frame.at(1000, 218)[1], kVideo[1] + 2);
    EXPECT_LT(frame.at(1000, 19)[1], frame.at(1000, 222)[1] - 8);
    EXPECT_COLOUR(frame, 640, 360, kVideo);
    EXPECT_COLOUR(frame, 925, 215, c.ring);  // the top corners, upright
    EXPECT_COLOUR(frame, 1249, 215, c.ring);
  }
}

// In Fancy Mode the floating image is tilted toward the middle: at bottomRight its left side is drawn in, at
// bottomLeft its right side, in mirror image (the boxes sit at x = 840.4 and x = 24, mirror images about x = 640).
TEST_F(RoundedCornerBoxStyleTest, FancyModeTiltsTheBoxTowardTheMiddleInMirrorImage) {
  writeOverlay();
  set(SharedSettingsKey::fancyModeEnabled, true);
  set(SharedSettingsKey::overlayPlacement, QString("bottomRight"));
  const Frame right = render();
  set(SharedSettingsKey::overlayPlacement, QString("bottomLeft"));
  const Frame left = render();

  // Probes on the bottomRight frame; the bottomLeft frame is probed at x -> 1280 - x.
  struct Probe {
    double x;
    double y;
    const char* what;
    bool overlay;  // the image's blue, or something else (camera, glow, reflection)
  };
  // The bottomRight box spans x = 840.4 ... 1256 upright; tilted, its outer (right) side stays at 1256 from
  // y = 25 to 258 while its inner (left) side moves in to x = 878.5 and spans only y = 31 to 246.
  const std::vector<Probe> probes = {
      {1240, 250, "outer side near the top", true},
      {1240, 32, "outer side near the bottom", true},
      {890, 250, "inner side near the top: lowered", false},
      {890, 32, "inner side near the bottom: raised", false},
      {870, 140, "inner side: drawn in", false},
      {900, 140, "inner side, inside", true},
      {1050, 140, "middle", true},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    const Bgra r = right.at(p.x, p.y);
    const Bgra l = left.at(1279 - p.x, p.y);
    EXPECT_TRUE(near(r, l, 6)) << show(r) << " / " << show(l);
    if (p.overlay) {
      EXPECT_TRUE(near(r, kOverlay, 6)) << show(r);
    } else {
      EXPECT_FALSE(near(r, kOverlay, 60)) << show(r);
    }
  }
}

TEST_F(RoundedCornerBoxStyleTest, FancyModeFullScreenKeepsTheDecorationsButNotTheTilt) {
  writeOverlay();
  set(SharedSettingsKey::fancyModeEnabled, true);
  set(SharedSettingsKey::isOverlayFullScreen, true);
  // 0.32 of the width, centred: the box 415.6 x 236.4 at (432.2, 241.8), upright.
  const Frame fancy = render();
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{450, 260}, {830, 260}, {450, 460}, {830, 460}}) {
    EXPECT_TRUE(near(fancy.at(x, y), kOverlay, 6)) << x << ", " << y << ": " << show(fancy.at(x, y));
  }
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{425, 260}, {855, 260}, {425, 460}, {855, 460}}) {
    EXPECT_FALSE(near(fancy.at(x, y), kOverlay, 60)) << x << ", " << y << ": " << show(fancy.at(x, y));
  }

  set(SharedSettingsKey::fancyModeEnabled, false);
  const Frame plain = render();
  // The glow tints the camera around the box toward the border colour (more green)...
  EXPECT_GT(fancy.at(415, 360)[1], plain.at(415, 360)[1] + 8);
  EXPECT_GT(fancy.at(640, 500)[1], plain.at(640, 500)[1] + 8);
  EXPECT_COLOUR(fancy, 640, 600, kCamera);
  // ...the reflection puts the image's blue below it, from 4 under the box down to 145.84 under it...
  EXPECT_GT(fancy.at(640, 241.8 - 40)[0], plain.at(640, 241.8 - 40)[0] + 20);
  EXPECT_GT(fancy.at(640, 241.8 - 90)[0], plain.at(640, 241.8 - 90)[0] + 2);
  EXPECT_COLOUR(fancy, 640, 241.8 - 150, kCamera);
  // ...and the highlight edge brightens the border just inside the box's edge.
  EXPECT_GT(fancy.at(640, 241.8 + 236 - 2)[1], plain.at(640, 241.8 + 236 - 2)[1] + 4);
}

TEST_F(RoundedCornerBoxStyleTest, KeptAssetsAndBoxesGiveTheSameFramesAndFollowSizeColourAndPicture) {
  writeOverlay(true);
  auto video = std::make_shared<StillVideo>();
  struct Setup {
    const char* name;
    bool fancy;
    bool fullScreen;
    const char* corner;
    bool video;
  };
  const std::vector<Setup> setups = {
      {"bordered", false, false, "topLeft", false},   {"fancy", true, false, "bottomRight", false},
      {"fancy left", true, false, "topLeft", false},  {"fancy full screen", true, true, "bottomRight", false},
      {"camera box", false, false, "topRight", true}, {"fancy with bar", true, false, "bottomLeft", false},
  };
  const auto apply = [&](const Setup& s) {
    set(SharedSettingsKey::fancyModeEnabled, s.fancy);
    set(SharedSettingsKey::isOverlayFullScreen, s.fullScreen);
    set(SharedSettingsKey::overlayPlacement, QString(s.corner));
    set(SharedSettingsKey::videoCameraPiPPlacement, QString(s.corner));
    set(SharedSettingsKey::videoCameraPiPEnabled, s.video);
    set(SharedSettingsKey::lowerThirdEnabled, std::string(s.name) == "fancy with bar");
    set(SharedSettingsKey::lowerThirdGoogleMeetSafeArea, std::string(s.name) == "fancy with bar");
    compositor->setVideoSource(s.video ? std::weak_ptr<VideoFrameSource>(video) : std::weak_ptr<VideoFrameSource>());
  };
  const auto framesWith = [&](bool keep) {
    build(keep);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int round = 0; round < 2; ++round) {
      for (const Setup& s : setups) {
        apply(s);
        frames.push_back(render().bytes);
      }
    }
    return frames;
  };
  const auto fresh = framesWith(false);
  const auto kept = framesWith(true);
  ASSERT_EQ(fresh.size(), kept.size());
  // Kept pieces and boxes are the fresh ones' own pixels; only the resampling of the shadow's fractional drop may
  // round a few pixels differently in the last bit, so at most a handful of colour values may differ, by one step.
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    SCOPED_TRACE(std::string(setups[i % setups.size()].name) + (i < setups.size() ? "" : " (again)"));
    const Difference d = difference(fresh[i], kept[i]);
    EXPECT_LE(d.largest, 1);
    EXPECT_LE(d.count, 16);
  }

  // A steady box builds nothing; a new colour builds the glow alone, a new size everything that depends on it.
  build(true);
  apply(setups[1]);
  render();
  const auto built = [&] { return style->cache().piecesBuilt(); };
  const std::int64_t first = built();
  EXPECT_EQ(first, 5);  // mask, shadow, highlight edge, reflection gradient, glow
  render();
  EXPECT_EQ(built(), first);
  set(SharedSettingsKey::overlayBorderColorHex, QString("FF00FF"));
  const Frame recoloured = render();
  EXPECT_EQ(built(), first + 1);
  set(SharedSettingsKey::overlayWidthFraction, 0.4);
  render();
  EXPECT_EQ(built(), first + 6);

  // What the kept pieces gave after the colour change is what fresh pieces give.
  set(SharedSettingsKey::overlayWidthFraction, 0.32);
  build(false);
  apply(setups[1]);
  const Difference d = difference(render().bytes, recoloured.bytes);
  EXPECT_LE(d.largest, 1);
  EXPECT_LE(d.count, 16);

  // A new picture in overlay.png (a later modification time) replaces the kept box.
  build(true);
  render();
  const auto stamp = std::filesystem::last_write_time(dir / "overlay.png");
  writeOverlay(true, Qt::red);
  std::filesystem::last_write_time(dir / "overlay.png", stamp + std::chrono::seconds(1));
  EXPECT_TRUE(near(render().at(1150, 140), (Bgra{0, 0, 255, 255}), 6));
}

// The compositor's own bar, decoded once while it stays the same, follows every change from one frame to the next.
TEST_F(RoundedCornerBoxStyleTest, DefaultBarFollowsItsSettingsFromFrameToFrame) {
  set(SharedSettingsKey::overlayImageEnabled, false);
  set(SharedSettingsKey::lowerThirdEnabled, true);
  EXPECT_COLOUR(render(), 640, 40, kBorder);  // the bar's default colour is the border's
  EXPECT_COLOUR(render(), 640, 40, kBorder);
  set(SharedSettingsKey::lowerThirdBarColorHex, QString("FF00FF"));
  EXPECT_COLOUR(render(), 640, 40, (Bgra{255, 0, 255, 255}));
  set(SharedSettingsKey::lowerThirdEnabled, false);
  EXPECT_COLOUR(render(), 640, 40, kCamera);
  set(SharedSettingsKey::lowerThirdEnabled, true);
  set(SharedSettingsKey::lowerThirdBarColorHex, QString("188A8A"));
  EXPECT_COLOUR(render(), 640, 40, kBorder);
  // A bar that is not opaque shows the picture under it.
  set(SharedSettingsKey::lowerThirdBarOpacity, 0.5);
  const Bgra half = render().at(640, 40);
  EXPECT_NEAR(half[1], (kBorder[1] + kCamera[1]) / 2, 30) << show(half);
  EXPECT_NEAR(half[2], (kBorder[2] + kCamera[2]) / 2, 40) << show(half);
}

}  // namespace
}  // namespace vidlark
