/*
 * Tests FrameCompositor and its geometry helpers. The fixture gives the compositor a fixed frame
 * time, a temporary container folder, plain corner boxes, an effect stub that records each call
 * and returns the picture unchanged, and a bar stub that records the lift and returns a blue layer
 * 1280 wide and 83 + lift tall. After giveBuffer, each render publishes into a shared buffer whose
 * pixels a second, reader-side mapping reads back in y-up coordinates. Other tests call the free
 * layout functions, the overlay image cache, frame dropping under a slow effect, the lock on
 * frame.raw during rendering, and the opaque-bar path directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QImage>

#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "bar/LowerThirdBar.h"
#include "compositor/CompositorGeometry.h"
#include "compositor/FrameCompositor.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Kernel.h"
#include "shared/FrameBridge.h"
#include "testing/media/BgraTestFrame.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

using Bgra = std::array<int, 4>;

// Channels are in B, G, R, A byte order, as in the published buffer, and each colour differs
// enough from the others that near() with a tolerance of 2 cannot confuse them.
constexpr Bgra kCamera = {40, 160, 90, 255};
constexpr Bgra kOverlay = {0, 0, 255, 255};  // red
constexpr Bgra kVideo = {200, 60, 20, 255};
constexpr Bgra kBar = {255, 0, 0, 255};  // blue

// A BGRA picture of one colour, with optional bands of other colours at the top and bottom.
media::VideoFrame solidFrame(int width, int height, Bgra colour, int band = 0, Bgra top = {}, Bgra bottom = {}) {
  // Bands are in row order, y = 0 being the first row, so top is the first band rows of the
  // frame's data.
  return media::bgraTestFrame(width, height,
                              [&](int, int y) { return y < band ? top : (y >= height - band ? bottom : colour); });
}

class FakeVideo final : public VideoFrameSource {
 public:
  // Empty means the player has decoded nothing yet.
  std::optional<media::VideoFrame> currentFrame() override { return picture; }
  std::optional<media::VideoFrame> picture;
};

class FrameCompositorTest : public ::testing::Test {
 protected:
  FrameCompositorTest() {
    FrameCompositor::Options options;
    options.threads = 1;
    options.suite = suite;
    // A constant time, so a test can check the exact t an effect receives.
    options.frameTime = [] { return 8.0e8 + 0.25; };
    options.container = [this] { return std::optional<std::filesystem::path>(dir.path()); };
    // Placement is checked on unstyled boxes; the styling has tests of its own.
    options.boxStyle = std::make_shared<PlainCornerBoxStyle>();
    options.effects = [this](VideoEffect effect, const gfx::Image& picture, double t, double reserve,
                             effects::EffectState&) {
      calls.push_back({effect, t, reserve, picture.extent()});
      return picture;
    };
    // The layer starts at y = 0 in y-up image space, so it covers the bottom 83 + lift rows; true
    // marks it opaque.
    options.bar = [this](const SharedSettings&, double lift) {
      lifts.push_back(lift);
      return FrameCompositor::BarLayer{
          gfx::Image::constantColor({0, 0, 1, 1}).cropped({0, 0, 1280, 83 + lift}), true, {}};
    };
    compositor = std::make_unique<FrameCompositor>(std::move(options));
    compositor->setFramePublishedHandler([this] { ++published; });
  }

  // The compositor gets the writer mapping; a second mapping of the same folder lets pixel() read
  // what was published.
  void giveBuffer() {
    std::optional<SharedFrameBuffer> buffer = FrameBridge::openSharedBuffer(dir.path(), true);
    ASSERT_TRUE(buffer);
    compositor->setFrameBuffer(std::move(*buffer));
    reader = FrameBridge::openSharedBuffer(dir.path(), false);
    ASSERT_TRUE(reader);
  }

  // Written as overlay.png in the container folder, where the compositor finds the floating image.
  void writeOverlay(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "overlay.png").string())));
  }

  // The published pixel at (x, y) in image coordinates (y up from the bottom edge).
  Bgra pixel(double x, double y) const {
    // The buffer holds 720 rows of 5120 bytes (1280 × 4), top row first, while y counts up from
    // the bottom, so the row is 719 − y; y = 0 reads the last row, and y = 719.5 truncates to 719
    // and reads the first.
    const std::uint8_t* p = reader->data() + (719 - static_cast<int>(y)) * 5120 + static_cast<int>(x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // Allows a difference of up to 2 per channel, absorbing rounding from scaling and blending.
  static bool near(const Bgra& a, const Bgra& b) {
    for (int i = 0; i < 4; ++i) {
      if (std::abs(a[i] - b[i]) > 2) {
        return false;
      }
    }
    return true;
  }
  void expectPixel(double x, double y, const Bgra& expected) const {
    const Bgra actual = pixel(x, y);
    EXPECT_TRUE(near(actual, expected)) << "at " << x << ", " << y << ": " << actual[0] << " " << actual[1] << " "
                                        << actual[2] << " " << actual[3];
  }

  void set(const QString& key, settings::Value value) { suite->set(key, std::move(value)); }
  void render() { compositor->renderFrame(solidFrame(1280, 720, kCamera)); }

  struct EffectCall {
    VideoEffect effect;
    double t;
    double reserve;
    gfx::Rect extent;
  };

  test::TempDir dir;
  std::shared_ptr<settings::SettingsStore> suite = std::make_shared<settings::SettingsStore>();
  std::vector<EffectCall> calls;
  std::vector<double> lifts;
  int published = 0;
  std::unique_ptr<FrameCompositor> compositor;
  std::optional<SharedFrameBuffer> reader;
};

TEST(AspectFillTest, FillsTheFrameCentredWithoutCropping) {
  struct Case {
    int width;
    int height;
    gfx::Rect expected;
  };
  const std::vector<Case> cases = {
      {1920, 1080, {0, 0, 1280, 720}},    // scaled by 2/3, not moved
      {1280, 960, {0, -120, 1280, 960}},  // scaled by 1, moved down by 120
      {640, 480, {0, -120, 1280, 960}},   // scaled by 2
      {1280, 720, {0, 0, 1280, 720}},     // untouched
      {720, 1280, {0, -(2275.5555555555557 - 720) / 2, 1280, 2275.5555555555557}},
      {1000, 250, {-(2880 - 1280) / 2.0, 0, 2880, 720}},
  };
  for (const Case& c : cases) {
    // aspectFill scales by the larger of 1280 / width and 720 / height and centres the result. For
    // 720 x 1280 that is 1280 / 720 ≈ 1.778, giving 2275.56 high and (2275.56 − 720) / 2 above and
    // below; for 1000 x 250 it is 2.88, giving 2880 wide and 800 off each side.
    const media::VideoFrame frame = solidFrame(c.width, c.height, kCamera);
    const gfx::Rect extent =
        aspectFill(gfx::Image::fromBGRA8(frame.data, frame.width, frame.height, frame.stride, frame.owner), 1280, 720)
            .extent();
    EXPECT_NEAR(extent.x, c.expected.x, 1e-6) << c.width << "x" << c.height;
    EXPECT_NEAR(extent.y, c.expected.y, 1e-6) << c.width << "x" << c.height;
    EXPECT_NEAR(extent.width, c.expected.width, 1e-6) << c.width << "x" << c.height;
    EXPECT_NEAR(extent.height, c.expected.height, 1e-6) << c.width << "x" << c.height;
  }
  EXPECT_TRUE(aspectFill(gfx::Image::empty(), 1280, 720).isEmpty());
}

TEST(CompositorGeometryTest, ReservesAndCornersFollowTheBarAndTheSafeArea) {
  struct Case {
    bool bar;
    bool safe;
    double reserve;
    double lift;
    double top;
  };
  for (const Case& c : std::vector<Case>{
           {false, false, 0, 0, 0}, {true, false, 82.8, 0, 0}, {false, true, 0, 0, 36}, {true, true, 118.8, 36, 36}}) {
    // The bar reserves 82.8; the safe area lifts the text and insets the top by 36, and with both
    // the reserve becomes 118.8.
    const FrameLayout layout = frameLayout(c.bar, c.safe);
    EXPECT_NEAR(layout.barReserve, c.reserve, 1e-9);
    EXPECT_NEAR(layout.textLift, c.lift, 1e-9);
    EXPECT_NEAR(layout.topInset, c.top, 1e-9);
  }
  const FrameLayout both = frameLayout(true, true);
  // Corner boxes keep a 24 margin: bottom left sits at 118.8 + 24 = 142.8, top right at x = 1280 −
  // 100 − 24 = 1156 and y = 720 − 50 − 24 − 36 = 610.
  EXPECT_NEAR(cornerBoxOrigin(OverlayPlacement::bottomLeft, 100, 50, both).y, 142.8, 1e-9);
  EXPECT_NEAR(cornerBoxOrigin(OverlayPlacement::topRight, 100, 50, both).x, 1156, 1e-9);
  EXPECT_NEAR(cornerBoxOrigin(OverlayPlacement::topRight, 100, 50, both).y, 610, 1e-9);
  EXPECT_NEAR(fullScreenBoxOrigin(400, 200, both).y, 118.8 + (720 - 118.8 - 200) / 2, 1e-9);
  const gfx::Point corner = cornerBoxOrigin(OverlayPlacement::bottomRight, 415.6, 236.4, frameLayout(false, false));
  // 1280 − 415.6 − 24 = 840.4, which is the bottom-right box used by the floating-image cases
  // below.
  EXPECT_NEAR(corner.x, 840.4, 1e-9);
  EXPECT_NEAR(corner.y, 24, 1e-9);

  // Finite fractions are clamped to [0.01, 1]; infinity and NaN fall back to the given default.
  EXPECT_EQ(saneWidthFraction(0.5, 0.32), 0.5);
  EXPECT_EQ(saneWidthFraction(1e300, 0.32), 1.0);
  EXPECT_EQ(saneWidthFraction(std::numeric_limits<double>::infinity(), 0.32), 0.32);
  EXPECT_EQ(saneWidthFraction(std::nan(""), 0.32), 0.32);
  EXPECT_EQ(saneWidthFraction(1e-9, 0.32), 0.01);
}

TEST_F(FrameCompositorTest, NothingIsRenderedWithoutABuffer) {
  render();
  // Without a buffer there is no render: no generation, no state record and no published call.
  EXPECT_EQ(compositor->generation(), 0u);
  EXPECT_EQ(FrameBridge::readState(dir.path()), std::nullopt);
  EXPECT_EQ(published, 0);
}

TEST_F(FrameCompositorTest, EachFrameAdvancesTheGenerationAndRewritesTheRecord) {
  giveBuffer();
  const double before = FrameBridge::wallClockNow();
  for (int i = 0; i < 3; ++i) {
    render();
  }
  EXPECT_EQ(compositor->generation(), 3u);
  const std::optional<FrameState> state = FrameBridge::readState(dir.path());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->generation, 3u);
  // The record's timestamp is not earlier than the wall clock read before the renders.
  EXPECT_GE(state->timestamp, before);
  EXPECT_EQ(published, 3);
  // No effect, no bar, no corner layer: the camera picture alone, every pixel of it.
  expectPixel(0, 0, kCamera);
  expectPixel(1279, 719, kCamera);
  EXPECT_TRUE(calls.empty());
}

TEST_F(FrameCompositorTest, TallerCameraPictureLosesOnlyItsTopAndBottomRows) {
  giveBuffer();
  // A 1280 x 960 frame is moved down 120 to fit 720 rows, exactly the height of each band, so both
  // the top (y = 719.5) and the bottom (y = 0) rows show the middle colour.
  compositor->renderFrame(solidFrame(1280, 960, kCamera, 120, kOverlay, kVideo));
  expectPixel(640, 719.5, kCamera);
  expectPixel(640, 0, kCamera);
}

TEST_F(FrameCompositorTest, FloatingImageSitsInItsCornerAboveTheReserves) {
  giveBuffer();
  writeOverlay(100, 50);  // at 0.32: 409.6 x 204.8, with the border 415.6 x 210.8
  struct Case {
    const char* corner;
    bool bar;
    bool safe;
    bool fullScreen;
    double boxX;
    double boxY;
  };
  // Top left sits below the 24 margin and the 36 safe-area inset; bottom left sits 24 above the
  // 118.8 reserve; the full-screen box is centred in the 720 − 82.8 rows above the bar.
  const std::vector<Case> cases = {
      {"bottomRight", false, false, false, 840.4, 24},
      {"topLeft", false, true, false, 24, 720 - 210.8 - 24 - 36},
      {"bottomLeft", true, true, false, 24, 142.8},
      {"topRight", true, false, true, (1280 - 415.6) / 2, 82.8 + (720 - 82.8 - 210.8) / 2},  // corner ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    set(SharedSettingsKey::overlayPlacement, QString(c.corner));
    set(SharedSettingsKey::lowerThirdEnabled, c.bar);
    set(SharedSettingsKey::lowerThirdGoogleMeetSafeArea, c.safe);
    set(SharedSettingsKey::isOverlayFullScreen, c.fullScreen);
    render();
    // The image starts 3 in from the box (the border) and is 409.6 x 204.8; scaled up 4.096 times, its outermost
    // two pixels blend with the transparency around it.
    const double left = c.boxX + 3;
    const double bottom = c.boxY + 3;
    // Four pixels in from each edge, past the blended outer pixels.
    expectPixel(left + 4, bottom + 4, kOverlay);
    expectPixel(left + 405, bottom + 200, kOverlay);
    expectPixel(left - 1.5, bottom + 100, kCamera);
    expectPixel(left + 411, bottom + 100, kCamera);
    // The point just below the image shows the bar only where it falls inside the bar's 83 or 119
    // rows; for bottom left with both set, 145.8 − 1.5 = 144.3 is above 119, so it is camera.
    expectPixel(left + 200, bottom - 1.5, c.bar && bottom - 1.5 < 83 + (c.safe ? 36 : 0) ? kBar : kCamera);
    expectPixel(left + 200, bottom + 206, kCamera);
  }
  // The bar lies over the frame's bottom rows, raised by the safe area.
  EXPECT_THAT(lifts, ::testing::ElementsAre(36.0, 0.0));
  // After the last case the bar is 83 rows high with no lift, so y = 81 is bar and y = 84 is
  // camera.
  expectPixel(640, 1, kBar);
  expectPixel(640, 81, kBar);
  expectPixel(640, 84, kCamera);
}

TEST_F(FrameCompositorTest, BorderOffAndAWidthFractionSetTheBox) {
  giveBuffer();
  writeOverlay(200, 100);
  set(SharedSettingsKey::overlayBorderEnabled, false);
  set(SharedSettingsKey::overlayWidthFraction, 0.5);  // 640 x 320 at the origin of its box
  render();
  expectPixel(1280 - 640 - 24 + 4, 24 + 4, kOverlay);
  expectPixel(1280 - 24 - 4, 24 + 316, kOverlay);
  expectPixel(1280 - 640 - 24 - 1, 30, kCamera);
  expectPixel(1280 - 24 + 1, 30, kCamera);

  set(SharedSettingsKey::overlayImageEnabled, false);
  // With the image turned off, a point that was inside it shows the camera.
  render();
  expectPixel(1000, 100, kCamera);
}

TEST_F(FrameCompositorTest, VideoPictureIsTheBaseAndCarriesTheCameraBoxNeverTheFloatingImage) {
  giveBuffer();
  writeOverlay(100, 50);
  auto video = std::make_shared<FakeVideo>();
  compositor->setVideoSource(video);

  // Loaded but nothing decoded yet: camera mode, floating image drawn.
  render();
  // The point lies in the bottom-right floating image, which is still drawn while the player has
  // no picture.
  expectPixel(850, 30, kOverlay);

  // A decoded 640 x 360 picture replaces the camera as the base and fills the whole frame.
  video->picture = solidFrame(640, 360, kVideo);
  render();
  expectPixel(850, 30, kVideo);  // no floating image, and no camera box while it is off
  expectPixel(640, 360, kVideo);

  set(SharedSettingsKey::videoCameraPiPEnabled, true);
  render();
  // Camera at 0.26: 332.8 x 187.2 in a box of 338.8 x 193.2 at (917.2, 24), the picture 3 in.
  expectPixel(917.2 + 3 + 1, 24 + 3 + 1, kCamera);
  expectPixel(917.2 + 3 + 331, 24 + 3 + 186, kCamera);
  expectPixel(917.2 + 1.5, 100, kVideo);
  expectPixel(1000, 24 + 3 + 189, kVideo);

  // The player going away leaves the camera.
  video.reset();
  // Once its only owner is released, the render falls back to the camera picture.
  render();
  expectPixel(640, 360, kCamera);
}

TEST_F(FrameCompositorTest, EffectGetsTheWholeBasePictureTheTimeAndTheBarReserve) {
  giveBuffer();
  set(SharedSettingsKey::videoEffect, QString("missionControl"));
  set(SharedSettingsKey::lowerThirdEnabled, true);
  set(SharedSettingsKey::lowerThirdGoogleMeetSafeArea, true);
  // The 1280 x 960 frame reaches the effect still at y = −120, uncropped, with the 118.8 reserve
  // from bar and safe area together.
  compositor->renderFrame(solidFrame(1280, 960, kCamera));
  set(SharedSettingsKey::lowerThirdEnabled, false);
  set(SharedSettingsKey::videoEffect, QString("thermal"));
  // With the bar off the reserve is 0 even though the safe-area setting is still on.
  render();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].effect, VideoEffect::missionControl);
  EXPECT_DOUBLE_EQ(calls[0].t, 8.0e8 + 0.25);
  EXPECT_NEAR(calls[0].reserve, 118.8, 1e-9);
  EXPECT_EQ(calls[0].extent, (gfx::Rect{0, -120, 1280, 960}));  // not cropped before the effect
  EXPECT_EQ(calls[1].effect, VideoEffect::thermal);
  EXPECT_EQ(calls[1].reserve, 0.0);
}

TEST(OverlayImageCacheTest, DecodesOnlyWhenTheModificationTimeChanges) {
  test::TempDir dir;
  const std::filesystem::path file = dir / "overlay.png";
  const auto save = [&](int width) {
    QImage image(width, 10, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  };
  OverlayImageCache cache;
  // No folder and a folder without the file both give nothing.
  EXPECT_EQ(cache.load(std::nullopt), std::nullopt);
  EXPECT_EQ(cache.load(dir.path()), std::nullopt);  // no file

  save(20);
  const auto stamp = std::filesystem::last_write_time(file);
  ASSERT_TRUE(cache.load(dir.path()));
  EXPECT_EQ(cache.load(dir.path())->extent().width, 20);
  EXPECT_EQ(cache.decodeCount(), 1);

  // Rewritten with the same time: the old picture stays.
  save(30);
  // Restoring the old modification time hides the rewrite, so the cached 20-wide picture is
  // returned without a second decode.
  std::filesystem::last_write_time(file, stamp);
  EXPECT_EQ(cache.load(dir.path())->extent().width, 20);
  EXPECT_EQ(cache.decodeCount(), 1);

  // One nanosecond later is a new file.
  std::filesystem::last_write_time(file, stamp + std::chrono::nanoseconds(1));
  EXPECT_EQ(cache.load(dir.path())->extent().width, 30);
  EXPECT_EQ(cache.decodeCount(), 2);

  // Undecodable: nothing this frame, tried again on the next.
  std::ofstream(file, std::ios::trunc) << "not a picture";
  EXPECT_EQ(cache.load(dir.path()), std::nullopt);
  EXPECT_EQ(cache.load(dir.path()), std::nullopt);
  EXPECT_EQ(cache.decodeCount(), 4);

  std::filesystem::remove(file);
  // A removed file gives nothing.
  EXPECT_EQ(cache.load(dir.path()), std::nullopt);
}

TEST_F(FrameCompositorTest, ASlowEffectDropsFramesInsteadOfQueueingThem) {
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool release = false;
  FrameCompositor::Options options;
  options.threads = 1;
  options.suite = suite;
  options.container = [this] { return std::optional<std::filesystem::path>(dir.path()); };
  options.effects = [&](VideoEffect, const gfx::Image& picture, double, double, effects::EffectState&) {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    // Blocks the render thread inside the effect until the test releases it.
    changed.wait(lock, [&] { return release; });
    return picture;
  };
  FrameCompositor slow(std::move(options));
  slow.setFrameBuffer(*FrameBridge::openSharedBuffer(dir.path(), true));
  set(SharedSettingsKey::videoEffect, QString("oldTV"));

  slow.submit(solidFrame(1280, 720, kCamera));
  {
    std::unique_lock lock(mutex);
    // Waits until the first frame is inside the effect, so the ten submits that follow all find
    // the single render thread busy.
    changed.wait(lock, [&] { return entered == 1; });
  }
  for (int i = 0; i < 10; ++i) {
    slow.submit(solidFrame(1280, 720, kCamera));
  }
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  // Only the newest of the ten waiting frames is rendered after the release, giving 2 renders and
  // 9 drops.
  slow.waitUntilIdle();
  // The frame in the effect and the newest one; the nine between were replaced while waiting.
  EXPECT_EQ(slow.generation(), 2u);
  EXPECT_EQ(slow.framesDropped(), 9u);
}

TEST_F(FrameCompositorTest, TheRenderLeavesFrameRawUnlocked) {
  // The effect's kernel runs while the picture is rendered: from in there, look at frame.raw's lock.
  const std::filesystem::path frameFile = dir / FrameBridge::frameFileName;
  int kernelRuns = 0;
  int lockedDuringRender = 0;
  const auto kernel = gfx::ColorKernel::make("lockProbe", [&](gfx::Pixel*, int, std::span<const double>) {
    ++kernelRuns;
    const int fd = ::open(frameFile.c_str(), O_RDONLY | O_CLOEXEC);
    // A failure to open or to take a shared lock without blocking counts as the file being locked
    // during the render.
    if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      ++lockedDuringRender;
    }
    if (fd >= 0) {
      ::close(fd);
    }
  });
  ASSERT_TRUE(kernel);
  FrameCompositor::Options options;
  options.threads = 1;
  options.suite = suite;
  options.container = [this] { return std::optional<std::filesystem::path>(dir.path()); };
  options.effects = [&](VideoEffect, const gfx::Image& picture, double, double, effects::EffectState&) {
    return kernel->apply(picture.extent(), picture).value_or(picture);
  };
  FrameCompositor probed(std::move(options));
  probed.setFrameBuffer(*FrameBridge::openSharedBuffer(dir.path(), true));
  reader = FrameBridge::openSharedBuffer(dir.path(), false);
  ASSERT_TRUE(reader);
  set(SharedSettingsKey::videoEffect, QString("oldTV"));

  probed.renderFrame(solidFrame(1280, 720, kCamera));
  ASSERT_GT(kernelRuns, 0);
  EXPECT_EQ(lockedDuringRender, 0) << "of " << kernelRuns << " looks during the render";
  EXPECT_EQ(probed.generation(), 1u);
  const std::optional<FrameState> state = FrameBridge::readState(dir.path());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->generation, 1u);
  // The probe kernel leaves the pixels alone, so the published frame is still the camera colour.
  expectPixel(640, 360, kCamera);
}

// With an opaque bar the compositor works out nothing under it: every effect's frame is the same, computed over
// fewer pixels.
TEST(FrameCompositorBarTest, NothingUnderAnOpaqueBarIsWorkedOutAndTheFrameStaysTheSame) {
  const media::VideoFrame camera = media::bgraTestFrame(1280, 720, [](int x, int y) {
    // Values vary with both x and y, so any pixel moved or computed differently changes the bytes
    // compared.
    return std::array{x * 3, y + (x / 40) * 20, (x ^ y) & 0xff, 255};
  });
  const gfx::Image bar = gfx::Image::constantColor({0.2, 0.6, 0.6, 1}).cropped({0, 0, 1280, 83});

  const auto frameWith = [&](VideoEffect effect, bool opaque, std::int64_t* evaluated) {
    auto suite = std::make_shared<settings::SettingsStore>();
    suite->set(SharedSettingsKey::lowerThirdEnabled, true);
    suite->set(SharedSettingsKey::overlayImageEnabled, false);
    suite->set(SharedSettingsKey::videoEffect, QString::fromUtf8(rawValue(effect).data()));
    FrameCompositor::Options options;
    options.threads = 2;
    options.suite = suite;
    options.frameTime = [] { return 8.0e8 + 0.25; };
    // No container folder, so no floating image is loaded.
    options.container = [] { return std::optional<std::filesystem::path>(); };
    options.bar = [&](const SharedSettings&, double) { return FrameCompositor::BarLayer{bar, opaque, {}}; };
    options.keptAssetsAtOnce = true;
    FrameCompositor compositor(std::move(options));
    std::vector<std::uint8_t> frame(1280 * 720 * 4);
    gfx::Context context(2);
    *evaluated = context.render(compositor.compose(camera), {0, 0, 1280, 720}, frame.data(), 5120).evaluatedPixels;
    return frame;
  };
  for (VideoEffect effect : allVideoEffects) {
    SCOPED_TRACE(std::string(rawValue(effect)));
    std::int64_t under = 0, skipped = 0;
    const std::vector<std::uint8_t> full = frameWith(effect, false, &under);
    const std::vector<std::uint8_t> cut = frameWith(effect, true, &skipped);
    // Every effect gives identical bytes with the bar opaque, while evaluating fewer pixels.
    EXPECT_TRUE(full == cut);
    EXPECT_LT(skipped, under);
  }
}

// An opaque bar's rows go into the frame as the bar's own bytes, never through the engine: the published frame is
// byte for byte the one the engine gives when it works the bar out itself, and its bottom rows are the bar's bitmap.
TEST(FrameCompositorBarTest, AnOpaqueBarsRowsArePublishedAsItsOwnBytes) {
  const media::VideoFrame camera = media::bgraTestFrame(1280, 720, [](int x, int y) {
    return std::array{x / 5, y / 3, (x + y) / 8, 255};
  });
  for (bool safeArea : {false, true}) {
    SCOPED_TRACE(safeArea);
    test::TempDir dir;
    auto suite = std::make_shared<settings::SettingsStore>();
    suite->set(SharedSettingsKey::lowerThirdEnabled, true);
    suite->set(SharedSettingsKey::lowerThirdGoogleMeetSafeArea, safeArea);
    suite->set(SharedSettingsKey::overlayImageEnabled, false);
    suite->set(SharedSettingsKey::videoEffect, QStringLiteral("noir"));
    suite->set(SharedSettingsKey::lowerThirdText, QStringLiteral("Jane Doe, Head of Research \U0001F3B5"));
    FrameCompositor::Options options;
    options.threads = 2;
    options.suite = suite;
    options.frameTime = [] { return 8.0e8 + 0.25; };
    options.container = [] { return std::optional<std::filesystem::path>(); };
    options.keptAssetsAtOnce = true;
    FrameCompositor compositor(std::move(options));
    compositor.setFrameBuffer(*FrameBridge::openSharedBuffer(dir.path(), true));
    compositor.renderFrame(camera);
    // Reads frame.raw straight from disk, the bytes a reader process would see.
    std::ifstream in(dir / FrameBridge::frameFileName, std::ios::binary);
    const std::vector<char> published{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(published.size(), FrameBridge::bufferLength);

    std::vector<std::uint8_t> worked(FrameBridge::bufferLength);
    gfx::Context context(2);
    // The engine works out the same composed image itself, bar included, and must match the
    // published file byte for byte.
    context.render(compositor.compose(camera), {0, 0, 1280, 720}, worked.data(), 5120);
    EXPECT_TRUE(std::equal(worked.begin(), worked.end(), published.begin(),
                           [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));

    // The bar is 83 rows, or 83 + 36 with the safe area.
    const int rows = safeArea ? 119 : 83;
    const QImage bar = LowerThirdBar(LowerThirdBar::systemReferenceClock())
                           .render(LowerThirdBarSettings::read(SharedSettings(suite)), safeArea ? 36 : 0);
    ASSERT_EQ(bar.height(), rows);
    for (int row = 0; row < rows; ++row) {
      // The buffer is top row first, so bar row r is published at row 720 − rows + r, the frame's
      // bottom rows.
      ASSERT_EQ(std::memcmp(published.data() + (720 - rows + row) * 5120, bar.constScanLine(row), 5120), 0) << row;
    }
  }
}

}  // namespace
}  // namespace vidlark
