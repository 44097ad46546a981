/*
 * Checks the security-camera overlay: the row positions returned by securityCamHUDLayout in a y-up
 * layer, the recording indicator that toggles each second, and the rendered overlay's pixels with
 * the indicator on and off. It also checks the whole effect on a test scene. Layout values are
 * computed first and then pick the pixels that are sampled, so the pixel checks follow whatever
 * geometry the layout returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/SecurityCamEffect.h"
#include "platform/gfx/Context.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

TEST(SecurityCamTest, RowGeometryScalesWithThePicture) {
  // The numbers fit a font of 0.052 of the height (37.44 at 720) and a line step of 1.35 fonts
  // (50.544). With y growing upwards, each lower row takes one more step from H − margin: CAM one,
  // REC two, date three, time four.
  const SecurityCamHUDLayout l = securityCamHUDLayout(1280, 720);
  EXPECT_NEAR(l.fontSize, 37.44, 1e-9);
  EXPECT_NEAR(l.lineStep, 50.544, 1e-9);
  EXPECT_NEAR(l.margin, 16, 1e-9);
  EXPECT_NEAR(l.camX, 16, 1e-9);
  EXPECT_NEAR(720 - l.camY, 66.544, 1e-9) << "CAM 01's baseline below the top";
  EXPECT_NEAR(l.recY, 720 - 16 - 2 * 50.544, 1e-9);
  EXPECT_NEAR(l.dotDiameter, 0.45 * 37.44, 1e-9);
  EXPECT_NEAR(l.dotY, l.recY + 0.15 * 37.44, 1e-9);
  // REC starts after the dot: margin 16 plus dot width 16.848 plus an 8-pixel gap.
  EXPECT_NEAR(l.recX, 16 + 0.45 * 37.44 + 8, 1e-9);
  EXPECT_NEAR(l.dateY, 720 - 16 - 3 * 50.544, 1e-9);
  EXPECT_NEAR(l.timeY, 720 - 16 - 4 * 50.544, 1e-9);

  // A 4:3 picture's layer is 960 high: the display sits at its top, 240 rows above the frame.
  const SecurityCamHUDLayout tall = securityCamHUDLayout(1280, 960);
  EXPECT_NEAR(tall.fontSize, 49.92, 1e-9);
  EXPECT_NEAR(tall.camY, 960 - 16 - 1.35 * 49.92, 1e-9);
}

TEST(SecurityCamTest, RecordingIndicatorFollowsTheSecondsParity) {
  struct Case {
    double t;
    bool lit;
  };
  // Lit while the whole second is even: 0.5 and 2.0 floor to 0 and 2, while 1.5 and 8.2e8 + 1.999
  // floor to odd seconds.
  for (const Case& c : std::vector<Case>{{0.5, true}, {1.5, false}, {2.0, true}, {8.2e8 + 1.999, false}}) {
    EXPECT_EQ(securityCamRecordingLit(c.t), c.lit) << c.t;
  }
}

TEST(SecurityCamTest, DotAndRecComeAndGoTogetherAndTheOtherRowsStay) {
  gfx::Context context(1);
  const gfx::Image lit = makeSecurityCamHUD(1280, 720, "03/05/2024", "14:07:09", true);
  const gfx::Image off = makeSecurityCamHUD(1280, 720, "03/05/2024", "14:07:09", false);
  const SecurityCamHUDLayout l = securityCamHUDLayout(1280, 720);
  // Centre of the dot's bounding box, truncated to a whole pixel.
  const int dotX = static_cast<int>(l.dotX + l.dotDiameter / 2), dotY = static_cast<int>(l.dotY + l.dotDiameter / 2);
  const gfx::Pixel dot = context.pixelAt(lit, dotX, dotY);
  EXPECT_GT(dot.r, 0.9f);
  EXPECT_LT(dot.g, 0.1f);
  EXPECT_LT(context.pixelAt(off, dotX, dotY).a, 0.05f);

  // REC's row differs; rows 1, 3 and 4 are the same pixels in both.
  auto rows = [&](const gfx::Image& image, double baseline) {
    // Corners of a band from 10 below to 30 above the baseline (y up), over the left 600 columns
    // where the text sits.
    const int y0 = static_cast<int>(baseline - 10), y1 = static_cast<int>(baseline + 30);
    return context.renderPixels(image, {0, y0, 600, y1});
  };
  EXPECT_FALSE(rows(lit, l.recY) == rows(off, l.recY));
  for (double baseline : {l.camY, l.dateY, l.timeY}) {
    const auto a = rows(lit, baseline);
    EXPECT_TRUE(a == rows(off, baseline)) << baseline;
    float ink = 0;
    for (const gfx::Pixel& p : a) {
      ink = std::max(ink, p.a);
    }
    EXPECT_GT(ink, 0.9f) << "text drawn at " << baseline;
  }
  // Nothing in the rest of the frame.
  EXPECT_EQ(context.pixelAt(lit, 900, 300).a, 0.0f);
  EXPECT_EQ(context.pixelAt(lit, 100, 100).a, 0.0f);
}

TEST(SecurityCamTest, TheGradedFrameCarriesTheDisplayAndKeepsItsExtent) {
  gfx::Context context(1);
  const gfx::Image picture = testing::scenePicture(1280, 720);
  const gfx::Image a = applySecurityCam(picture, 0.5);
  const gfx::Image b = applySecurityCam(picture, 1.5);
  EXPECT_EQ(a.extent(), picture.extent());
  const SecurityCamHUDLayout l = securityCamHUDLayout(1280, 720);
  const int dotX = static_cast<int>(l.dotX + l.dotDiameter / 2), dotY = static_cast<int>(l.dotY + l.dotDiameter / 2);
  const gfx::Pixel litDot = context.pixelAt(a, dotX, dotY), offDot = context.pixelAt(b, dotX, dotY);
  EXPECT_GT(litDot.r, 0.9f);
  EXPECT_GT(litDot.r - litDot.g, 0.5f);
  // At 1.5 s the indicator is off, so the dot's spot shows the graded scene, whose red and green
  // lie close there.
  EXPECT_LT(offDot.r - offDot.g, 0.2f) << "the graded picture shows through when the indicator is off";
}

}  // namespace
}  // namespace vidlark::effects
