#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/DreamSequenceEffect.h"
#include "effects/DrunkModeEffect.h"
#include "effects/EffectKernels.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::flatPicture;
using testing::scenePicture;

constexpr double kT = 8.2e8 + 0.25;

// What the two effects keep, with the renderer that keeps it, as the render thread holds them.
struct Kept {
  DrunkTrailFrames drunkTrail;
  DreamEchoFrame dreamEcho;
  KeptPictureRenderer keeper;
};

std::vector<gfx::Pixel> framePixels(gfx::Context& context, const gfx::Image& image) {
  return context.renderPixels(image, {0, 0, 1280, 720});
}

TEST(DrunkModeTest, MotionAtTimeZero) {
  const DrunkModeMotion m = drunkModeMotion(0);
  EXPECT_DOUBLE_EQ(m.angle, 0);
  EXPECT_DOUBLE_EQ(m.scale, 1.14);
  EXPECT_DOUBLE_EQ(m.jitterX, 0);
  EXPECT_DOUBLE_EQ(m.jitterY, 17);
  EXPECT_DOUBLE_EQ(m.ghostX, 0);
  EXPECT_DOUBLE_EQ(m.ghostY, 0);
  EXPECT_DOUBLE_EQ(m.blur, 2.55);
  // The point moves by the jitter first, then is scaled about the centre: the centre minus the jitter stays put.
  const gfx::Point p = drunkModeTransform(m, 640, 360).map({640, 360 - 17});
  EXPECT_NEAR(p.x, 640, 1e-9);
  EXPECT_NEAR(p.y, 360, 1e-9);
}

TEST(DrunkModeTest, MotionStaysInItsRanges) {
  for (int i = 0; i < 5000; ++i) {
    const DrunkModeMotion m = drunkModeMotion(kT + i * 0.037);
    EXPECT_LE(std::abs(m.angle), 0.13962634015954636 + 1e-12);
    EXPECT_GE(m.scale, 1.12 - 1e-12);
    EXPECT_GE(m.blur, 0.8 - 1e-12);
    EXPECT_LE(m.blur, 4.3 + 1e-12);
  }
}

TEST(DrunkModeTest, TrailFillsOneSlotPerFrame) {
  Kept state;
  const gfx::Image picture = scenePicture(160, 90);
  const std::vector<int> expected = {1, 2, 3, 3, 3};
  for (std::size_t frame = 0; frame < expected.size(); ++frame) {
    applyDrunkMode(picture, kT + frame / 30.0, state.drunkTrail, state.keeper);
    EXPECT_EQ(state.drunkTrail.filledCount(), expected[frame]) << "after frame " << frame + 1;
  }
}

TEST(DrunkModeTest, ReselectedItShowsTheOldFramesForExactlyThreeFrames) {
  gfx::Context context(2);
  Kept used, fresh;
  // An earlier run of the effect on another picture.
  for (int i = 0; i < 3; ++i)
    applyDrunkMode(flatPicture(1280, 720, 0.9f, 0.1f, 0.1f), kT - 100 + i / 30.0, used.drunkTrail, used.keeper);
  const gfx::Image picture = scenePicture(1280, 720);
  for (int frame = 1; frame <= 5; ++frame) {
    const double t = kT + frame / 30.0;
    const auto withOld = framePixels(context, applyDrunkMode(picture, t, used.drunkTrail, used.keeper));
    const auto withNew = framePixels(context, applyDrunkMode(picture, t, fresh.drunkTrail, fresh.keeper));
    if (frame <= 3) {
      EXPECT_FALSE(withOld == withNew) << "frame " << frame << " still lays an old picture";
    } else {
      EXPECT_TRUE(withOld == withNew) << "frame " << frame;
    }
  }
}

TEST(DrunkModeTest, FirstFrameHasNoTrailAndSecondHasOne) {
  gfx::Context context(2);
  Kept state;
  const gfx::Image picture = scenePicture(1280, 720);
  const auto first = framePixels(context, applyDrunkMode(picture, kT, state.drunkTrail, state.keeper));
  // The same picture twice: a trail of it changes the frame only through its alpha over itself.
  Kept again;
  const auto alone = framePixels(context, applyDrunkMode(picture, kT, again.drunkTrail, again.keeper));
  EXPECT_TRUE(first == alone);
  const auto second = framePixels(context, applyDrunkMode(picture, kT, state.drunkTrail, state.keeper));
  EXPECT_FALSE(second == first) << "the kept graded picture is laid over at 0.45";
}

TEST(DrunkModeTest, TheTrailKeepsPixelsNotTheCameraBuffer) {
  // A camera frame wrapped without copying; the camera reuses the buffer for its next frame.
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(64 * 36 * 4, 0);
  for (std::size_t i = 0; i < buffer->size(); i += 4)
    (*buffer)[i + 2] = (*buffer)[i + 3] = 255;  // opaque red
  const gfx::Image frame = gfx::Image::fromBGRA8(buffer->data(), 64, 36, 64 * 4, buffer);
  Kept state;
  applyDrunkMode(frame, kT, state.drunkTrail, state.keeper);
  ASSERT_TRUE(state.drunkTrail.slot(0));
  gfx::Context context(1);
  const gfx::Pixel before = context.pixelAt(*state.drunkTrail.slot(0), 10, 10);
  std::fill(buffer->begin(), buffer->end(), 255);  // the next frame: white
  EXPECT_EQ(context.pixelAt(*state.drunkTrail.slot(0), 10, 10), before);
  EXPECT_EQ(context.pixelAt(drunkModeGrade(frame), 10, 10).g > before.g + 0.5f, true) << "the buffer did change";
}

TEST(DreamSequenceTest, EchoIsTheFringedPictureOfTheLastFrameOnly) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  Kept a, b;
  EXPECT_FALSE(a.dreamEcho.picture);
  const auto firstA = framePixels(context, applyDreamSequence(picture, kT, a.dreamEcho, a.keeper));
  ASSERT_TRUE(a.dreamEcho.picture) << "the first frame stores its picture";
  // b starts from another echo; a frame with an echo differs, and what it stores does not depend on the echo.
  applyDreamSequence(flatPicture(1280, 720, 0, 0.8f, 0), kT - 50, b.dreamEcho, b.keeper);
  const auto secondA = framePixels(context, applyDreamSequence(picture, kT, a.dreamEcho, a.keeper));
  const auto secondB = framePixels(context, applyDreamSequence(picture, kT, b.dreamEcho, b.keeper));
  EXPECT_FALSE(secondA == firstA) << "the second frame carries the first at 0.16";
  EXPECT_FALSE(secondA == secondB);
  EXPECT_TRUE(framePixels(context, *a.dreamEcho.picture) == framePixels(context, *b.dreamEcho.picture));
  Kept fresh;
  EXPECT_TRUE(framePixels(context, applyDreamSequence(picture, kT, fresh.dreamEcho, fresh.keeper)) == firstA);
}

TEST(DreamSequenceTest, EchoWeighsSixteenPercentBeforeTheZoomCopies) {
  // With the same fringed picture F in the echo, the echoed picture is F at 0.16 over F: for an opaque F that is F,
  // so a frame with its own echo equals the first frame.
  gfx::Context context(2);
  const gfx::Image picture = flatPicture(1280, 720, 0.3f, 0.5f, 0.2f);
  Kept state;
  const auto first = framePixels(context, applyDreamSequence(picture, kT, state.dreamEcho, state.keeper));
  const auto second = framePixels(context, applyDreamSequence(picture, kT, state.dreamEcho, state.keeper));
  for (std::size_t i = 0; i < first.size(); i += 9973) {
    EXPECT_NEAR(first[i].r, second[i].r, 1e-5);
    EXPECT_NEAR(first[i].g, second[i].g, 1e-5);
  }
}

TEST(DreamSequenceTest, ZoomCopiesLayNineEnlargedCopiesAtAlpha024) {
  // A white disc of radius 40 on opaque black: a point at distance d is covered by the copies enlarged beyond d / 40.
  std::vector<gfx::Pixel> px(400 * 400, {0, 0, 0, 1});
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (std::hypot(x + 0.5 - 200, y + 0.5 - 200) < 40)
        px[static_cast<std::size_t>(y) * 400 + x] = {1, 1, 1, 1};
  const gfx::Image disc = gfx::Image::fromPixels(400, 400, std::move(px));
  gfx::Context context(1);
  struct Case {
    double amp, distance;
    int copies;  // with scale 1 + amp 0.075 i > distance / 40
  };
  for (const Case& c :
       {Case{1.0, 53.5, 5}, Case{1.0, 65.5, 1}, Case{1.0, 68.5, 0}, Case{0.6, 51.5, 3}, Case{1.0, 20.5, 10}}) {
    const gfx::Image zoomed = dreamZoomCopies(disc, 200, 200, c.amp);
    EXPECT_EQ(zoomed.extent(), disc.extent());
    const gfx::Pixel p = context.pixelAt(zoomed, 200 + static_cast<int>(c.distance), 200);
    const double expected = c.copies == 10 ? 1.0 : 1 - std::pow(0.76, c.copies);
    EXPECT_NEAR(p.r, expected, 0.02) << "amp " << c.amp << " distance " << c.distance;
    EXPECT_NEAR(p.a, 1, 1e-5);
  }
}

TEST(DreamSequenceTest, WithoutTheRippleKernelThePictureIsNotWarped) {
  const gfx::ScopedUnavailable seam({"dreamRipple"});
  const gfx::Image picture = scenePicture(64, 36);
  EXPECT_EQ(applyDreamRipple(picture, kT, 9).node(), picture.node());
}

TEST(DreamSequenceTest, GlintsSitStillAndTwinkle) {
  constexpr int w = 1280, h = 720;
  // Glint 0 sits at the middle of the top edge whenever it shows.
  std::vector<int> shown(14, 0);
  constexpr int kSamples = 2000;
  const double period = 2 * 3.141592653589793 / 1.1;
  for (int i = 0; i < kSamples; ++i) {
    for (const DreamGlint& g : dreamGlints(w, h, kT + period * i / kSamples)) {
      ++shown[static_cast<std::size_t>(g.index)];
      EXPECT_GT(g.alpha, 0);
      EXPECT_LE(g.alpha, 0.55 + 1e-12);
      EXPECT_GE(g.diameter, 1 - 1e-12);
      EXPECT_LE(g.diameter, 4 + 1e-12);
      if (g.index == 0) {
        EXPECT_DOUBLE_EQ(g.x, 640);
        EXPECT_DOUBLE_EQ(g.y, 720);
      }
    }
  }
  // Each shows while its twinkle is above 0.35: about 60 % of its cycle (acos(-0.3) / pi = 0.597).
  for (int n : shown)
    EXPECT_NEAR(static_cast<double>(n) / kSamples, 0.597, 0.01);
  gfx::Context context(1);
  const gfx::Image layer = makeGlints(w, h, kT);
  EXPECT_EQ(layer.extent(), (gfx::Rect{0, 0, w, h}));
}

TEST(DreamSequenceTest, OrbsTravelWithinTheirBox) {
  const gfx::Rect e{0, 0, 1280, 720};
  for (const DreamOrb& orb : dreamOrbs()) {
    for (int i = 0; i < 500; ++i) {
      const gfx::Point c = dreamOrbCentre(orb, e, kT + i * 3.1);
      EXPECT_LE(std::abs(c.x - 640), 0.32 * 1280 + 1e-9);
      EXPECT_LE(std::abs(c.y - 360), 0.28 * 720 + 1e-9);
    }
  }
  const gfx::Point start = dreamOrbCentre(dreamOrbs()[0], e, 0);
  EXPECT_DOUBLE_EQ(start.x, 640);
  EXPECT_DOUBLE_EQ(start.y, 360 + 0.28 * 720);
}

// The keeper renders on as many threads as the render it keeps pictures for: the frames, the kept ones included, are
// the same however many that is.
TEST(KeptPictureRendererTest, FramesAreTheSameWhateverTheKeepersThreadCount) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  // What each render thread would hold: its effects' kept frames and a keeper of its own thread count.
  DreamEchoFrame echoes[2];
  DrunkTrailFrames trails[2];
  KeptPictureRenderer keepers[2] = {KeptPictureRenderer(1), KeptPictureRenderer(2)};
  for (int frame = 0; frame < 3; ++frame) {
    const double t = kT + frame / 30.0;
    ASSERT_EQ(framePixels(context, applyDreamSequence(picture, t, echoes[0], keepers[0])),
              framePixels(context, applyDreamSequence(picture, t, echoes[1], keepers[1])))
        << "Dream Sequence, frame " << frame;
    ASSERT_EQ(framePixels(context, applyDrunkMode(picture, t, trails[0], keepers[0])),
              framePixels(context, applyDrunkMode(picture, t, trails[1], keepers[1])))
        << "Drunk Mode, frame " << frame;
  }
}

}  // namespace
}  // namespace vidlark::effects
