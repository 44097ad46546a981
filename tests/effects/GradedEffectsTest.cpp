/*
 * Renders each graded effect on synthetic pictures and checks its colour rules at chosen pixels.
 * Night Ops keeps only red, and Thermal maps known greys to colour stops under a vignette.
 * Anaglyph 3D lays red and cyan copies 10 pixels to either side, X-Ray turns brightness into a
 * cold negative, and Noir stays near neutral with outlined edges. Old TV is grey, with grain that
 * holds still over time. ScopedUnavailable cases take away a named kernel, or its output, and
 * check what the effect still returns. Several tests also check that an offset extent survives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/Anaglyph3DEffect.h"
#include "effects/NightOpsEffect.h"
#include "effects/NoirEffect.h"
#include "effects/OldTVEffect.h"
#include "effects/ThermalEffect.h"
#include "effects/XRayEffect.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::flatPicture;
using testing::movedTo;
using testing::scenePicture;

// A large time value with a fractional part, so the time-driven terms are exercised far from zero.
constexpr double kT = 8.2e8 + 0.25;

// Widens the extent outward to whole pixels and passes its lowest and highest corners. For
// example, extent 0, -120, 1280×960 renders from -120 up to 840.
std::vector<gfx::Pixel> pixelsOf(gfx::Context& context, const gfx::Image& image) {
  const gfx::Rect e = image.extent();
  return context.renderPixels(image, {static_cast<int>(std::floor(e.x)), static_cast<int>(std::floor(e.y)),
                                      static_cast<int>(std::ceil(e.maxX())), static_cast<int>(std::ceil(e.maxY()))});
}

TEST(NightOpsTest, GreenAndBlueAreZeroEverywhere) {
  gfx::Context context(2);
  // The second picture is a 1280×960 scene starting at y = -120, so Night Ops is also checked on
  // an offset extent.
  for (const gfx::Image& picture : {scenePicture(1280, 720), movedTo(scenePicture(1280, 960), 0, -120)}) {
    const gfx::Image result = applyNightOps(picture);
    ASSERT_EQ(result.extent(), picture.extent());
    float brightest = 0;
    for (const gfx::Pixel& p : pixelsOf(context, result)) {
      // ASSERT stops at the first bad pixel instead of reporting one failure for each pixel of a
      // full render.
      ASSERT_EQ(p.g, 0.0f);
      ASSERT_EQ(p.b, 0.0f);
      brightest = std::max(brightest, p.r);
    }
    // A black result would also pass the zero checks, so the brightest red shows that the picture
    // itself came through.
    EXPECT_GT(brightest, 0.5f) << "the red channel carries the picture";
  }
}

TEST(ThermalTest, KnownLuminancesMapToTheirStops) {
  // Away from the edges (the unclamped blur lets transparency in there) and at the centre (vignette factor 1).
  struct Case {
    float grey;
    gfx::Pixel expected;
  };
  // Each flat grey should land on one stop of the map: black on dark blue, mid grey on green,
  // white on red with a little green.
  const std::vector<Case> cases = {
      {0.0f, {0, 0, 0.25f, 1}},
      {1.0f, {1, 0.05f, 0, 1}},
      {0.5f, {0, 1, 0.4f, 1}},
  };
  gfx::Context context(1);
  for (const Case& c : cases) {
    const gfx::Image result = applyThermal(flatPicture(1280, 720, c.grey, c.grey, c.grey));
    ASSERT_EQ(result.extent(), (gfx::Rect{0, 0, 1280, 720}));
    // 640, 360 is the centre of 1280×720, where the vignette factor is 1, so the stop colour shows
    // unscaled.
    const gfx::Pixel p = context.pixelAt(result, 640, 360);
    EXPECT_NEAR(p.r, c.expected.r, 1e-3) << c.grey;
    EXPECT_NEAR(p.g, c.expected.g, 1e-3) << c.grey;
    EXPECT_NEAR(p.b, c.expected.b, 1e-3) << c.grey;
    EXPECT_NEAR(p.a, 1, 1e-6) << c.grey;
    // The vignette darkens the corners.
    EXPECT_LT(context.pixelAt(result, 40, 40).b + context.pixelAt(result, 40, 40).g, p.b + p.g) << c.grey;
  }
}

TEST(ThermalTest, WithoutItsKernelTheInputComesBackUnchanged) {
  // With thermalMap in the first list, the kernel counts as unavailable while seam lives.
  // Comparing node() shows that applyThermal hands back the input itself.
  const gfx::ScopedUnavailable seam({"thermalMap"});
  const gfx::Image picture = scenePicture(64, 48);
  EXPECT_EQ(applyThermal(picture).node(), picture.node());
}

TEST(ThermalTest, AKernelWithoutOutputLeavesTheBlurredVignettedPicture) {
  // With thermalMap in the second list, the kernel runs but gives no output. The centre then keeps
  // the flat input's 0.3 and 0.2.
  const gfx::ScopedUnavailable seam({}, {"thermalMap"});
  gfx::Context context(1);
  const gfx::Image result = applyThermal(flatPicture(400, 300, 0.3f, 0.2f, 0.1f));
  const gfx::Pixel centre = context.pixelAt(result, 200, 150);
  EXPECT_NEAR(centre.r, 0.3f, 1e-3) << "not colour-mapped";
  EXPECT_NEAR(centre.g, 0.2f, 1e-3);
  // Near the corner, the vignette pulls red below 0.29 from the input's 0.3.
  EXPECT_LT(context.pixelAt(result, 20, 20).r, 0.29f) << "vignetted";
}

TEST(Anaglyph3DTest, FlatGreyKeepsItsGreyBetweenTheTwoEdgeStrips) {
  gfx::Context context(1);
  const float grey = 0.4f;
  // The expected grey after a 1.1 contrast about 0.5: 0.4 becomes (0.4 - 0.5) × 1.1 + 0.5 = 0.39.
  const float graded = (grey - 0.5f) * 1.1f + 0.5f;
  for (const gfx::Image& picture :
       {flatPicture(1280, 720, grey, grey, grey), movedTo(flatPicture(1280, 960, grey, grey, grey), 0, -120)}) {
    const gfx::Image result = applyAnaglyph3D(picture);
    ASSERT_EQ(result.extent(), picture.extent());
    // Row 300 lies inside both extents: 0 to 720 for the first picture and -120 to 840 for the
    // moved one.
    const int y = 300;
    for (int x = 0; x < 1280; ++x) {
      const gfx::Pixel p = context.pixelAt(result, x, y);
      // The cyan copy comes from 10 pixels to the left, so the first 10 columns get none of it.
      // The red copy comes from 10 pixels to the right, so the last 10 columns get none of that.
      // Between them, the two copies add back up to the graded grey.
      if (x < 10) {
        EXPECT_NEAR(p.r, graded, 1e-5) << x;
        EXPECT_NEAR(p.g, 0, 1e-6) << x << ": red only at the left edge";
        EXPECT_NEAR(p.b, 0, 1e-6) << x;
      } else if (x >= 1270) {
        EXPECT_NEAR(p.r, 0, 1e-6) << x << ": cyan only at the right edge";
        EXPECT_NEAR(p.g, graded, 1e-5) << x;
        EXPECT_NEAR(p.b, graded, 1e-5) << x;
      } else {
        EXPECT_NEAR(p.r, graded, 1e-5) << x;
        EXPECT_NEAR(p.g, graded, 1e-5) << x;
        EXPECT_NEAR(p.b, graded, 1e-5) << x;
      }
      EXPECT_NEAR(p.a, 1, 1e-6) << x;
    }
  }
}

TEST(Anaglyph3DTest, BrightObjectsGetARedFringeLeftAndACyanFringeRight) {
  // A white column on black: its red copy lies 10 pixels left, its cyan copy 10 pixels right.
  std::vector<gfx::Pixel> pixels(200 * 4, {0, 0, 0, 1});
  // The white column covers x 95 to 104 on every row.
  for (int y = 0; y < 4; ++y) {
    for (int x = 95; x < 105; ++x) {
      pixels[static_cast<std::size_t>(y) * 200 + x] = {1, 1, 1, 1};
    }
  }
  gfx::Context context(1);
  const gfx::Image result = applyAnaglyph3D(gfx::Image::fromPixels(200, 4, std::move(pixels)));
  // Column 88 lies only in the red copy (85 to 94), and column 111 lies only in the cyan copy (105
  // to 114).
  const gfx::Pixel left = context.pixelAt(result, 88, 2), right = context.pixelAt(result, 111, 2);
  EXPECT_GT(left.r, 0.9f);
  EXPECT_LT(left.g, 0.01f);
  EXPECT_LT(right.r, 0.01f);
  EXPECT_GT(right.g, 0.9f);
  EXPECT_GT(right.b, 0.9f);
}

TEST(XRayAndNoirTest, XRayIsAColdNegative) {
  // Left half black, right half white.
  std::vector<gfx::Pixel> pixels(400 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      // The step from black to white is at x = 200.
      const float v = x < 200 ? 0.0f : 1.0f;
      pixels[static_cast<std::size_t>(y) * 400 + x] = {v, v, v, 1};
    }
  }
  gfx::Context context(1);
  const gfx::Image result = applyXRay(gfx::Image::fromPixels(400, 200, std::move(pixels)));
  // Both samples sit 80 pixels from the step, so neither picks up the edge between the halves.
  const gfx::Pixel dark = context.pixelAt(result, 120, 100), light = context.pixelAt(result, 280, 100);
  EXPECT_GT(dark.b, 0.6f) << "black turns to pale ice blue";
  // For black, blue leads green and green leads red, which gives the ice-blue tint.
  EXPECT_GE(dark.b, dark.g);
  EXPECT_GE(dark.g, dark.r);
  EXPECT_LT(light.b, 0.2f) << "white turns to near-black navy";
  EXPECT_GE(light.b, light.r);
}

TEST(XRayAndNoirTest, NoirIsNeutralAndDrawsItsEdges) {
  gfx::Context context(1);
  const gfx::Image result = applyNoir(scenePicture(640, 360));
  ASSERT_EQ(result.extent(), (gfx::Rect{0, 0, 640, 360}));
  // Black to a slightly cool silver: blue leads a little, never by much.
  for (const gfx::Pixel& p : pixelsOf(context, result)) {
    ASSERT_LE(p.r, p.g + 1e-4f);
    ASSERT_LE(p.g, p.b + 1e-4f);
    // The 1e-4 slack on the ordering allows for float error; the 0.1 cap keeps the tint slight.
    ASSERT_LT(p.b - p.r, 0.1f);
  }
  // The dark bar (x 448...512) is outlined: at its edge it is brighter than at its middle.
  EXPECT_GT(context.pixelAt(result, 448, 180).r, context.pixelAt(result, 480, 180).r + 0.05f);
}

TEST(XRayAndNoirTest, AnOffsetExtentIsKept) {
  // A fractional offset checks that extents that are not whole pixels are passed through
  // unchanged.
  const gfx::Image picture = movedTo(scenePicture(300, 200), -17.5, 33);
  EXPECT_EQ(applyXRay(picture).extent(), picture.extent());
  EXPECT_EQ(applyNoir(picture).extent(), picture.extent());
  // An empty input must give an empty result.
  EXPECT_TRUE(applyXRay(gfx::Image()).isEmpty());
  EXPECT_TRUE(applyNoir(gfx::Image()).isEmpty());
}

TEST(OldTVTest, AGreyPictureThatMovesWhileTheGrainStays) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  const auto a = pixelsOf(context, applyOldTV(picture, kT));
  for (const gfx::Pixel& p : a) {
    // A grey picture means r, g and b agree at every pixel.
    ASSERT_NEAR(p.r, p.g, 1e-5);
    ASSERT_NEAR(p.g, p.b, 1e-5);
    ASSERT_NEAR(p.a, 1, 1e-5);
  }
  const auto b = pixelsOf(context, applyOldTV(picture, kT + 0.5));
  // Half a second later, some pixel must differ.
  EXPECT_FALSE(a == b) << "ripple, tear bar and bands move";

  // On a flat picture only the vignette is smooth structure; the grain is the fine pattern on top of it. Its
  // pixel-to-pixel steps are the same in frames a year apart (the ripple only moves the smooth vignette, a band
  // only dims a row).
  const gfx::Image flat = flatPicture(1280, 720, 0.5f, 0.5f, 0.5f);
  const auto early = pixelsOf(context, applyOldTV(flat, 1000));
  // 86400 × 365.25 seconds is one year after the early frame.
  const auto late = pixelsOf(context, applyOldTV(flat, 1000 + 86400 * 365.25));
  std::size_t same = 0, steps = 0;
  for (std::size_t i = 0; i + 1 < early.size(); ++i) {
    // Skips the pair that would join the last pixel of a row to the first pixel of the next.
    if ((i + 1) % 1280 == 0) {
      continue;
    }
    const float a = early[i + 1].r - early[i].r, b = late[i + 1].r - late[i].r;
    // Two steps count as the same when they differ by less than 0.02.
    same += std::abs(a - b) < 0.02f ? 1 : 0;
    ++steps;
  }
  // More than 80 % of the neighbour steps must match between the two frames.
  EXPECT_GT(same, steps * 8 / 10);
}

TEST(OldTVTest, WithoutItsRippleKernelEveryOtherStepStillRuns) {
  // With oldTVWave unavailable, the flat picture is not rippled, but the grain and bands must
  // still appear.
  const gfx::ScopedUnavailable seam({"oldTVWave"});
  gfx::Context context(1);
  const gfx::Image flat = flatPicture(320, 180, 0.5f, 0.5f, 0.5f);
  const gfx::Image result = applyOldTV(flat, 0);
  ASSERT_EQ(result.extent(), flat.extent());
  const auto pixels = pixelsOf(context, result);
  // Grain: neighbouring pixels differ; band 0 darkens the bottom row at t = 0.
  EXPECT_NE(pixels[1000].r, pixels[1001].r);
  // Compares the summed red of the first returned row, the bottom one, with row 40. Band 0 must
  // make the bottom row at least 2 % darker.
  double bottom = 0, above = 0;
  for (int x = 0; x < 320; ++x) {
    bottom += pixels[static_cast<std::size_t>(x)].r;
    above += pixels[static_cast<std::size_t>(40 * 320 + x)].r;
  }
  EXPECT_LT(bottom, above * 0.98);
}

}  // namespace
}  // namespace vidlark::effects
