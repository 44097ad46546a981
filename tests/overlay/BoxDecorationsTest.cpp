#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "overlay/BoxBitmaps.h"
#include "overlay/BoxDecorations.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Unavailable.h"

namespace vidlark {
namespace {

void expectRect(const gfx::Rect& actual, const gfx::Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.width, expected.width, 1e-9);
  EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(BoxBitmapsTest, BitmapsHaveTheRoundedSizeAndShapesTheUnroundedOne) {
  struct Case {
    double width;
    double height;
    int pixelsWide;
    int pixelsHigh;
  };
  for (const Case& c : std::vector<Case>{{415.6, 236.4, 416, 236}, {10.5, 2.5, 11, 3}, {0.3, 0.2, 1, 1}}) {
    SCOPED_TRACE(c.width);
    expectRect(makeRoundedMask(c.width, c.height, 10).extent(), {0, 0, double(c.pixelsWide), double(c.pixelsHigh)});
    expectRect(makeHighlightEdge(c.width, c.height, 10).extent(), {0, 0, double(c.pixelsWide), double(c.pixelsHigh)});
    expectRect(makeReflectionGradient(c.width, c.height).extent(), {0, 0, double(c.pixelsWide), double(c.pixelsHigh)});
  }

  // The 415.6 x 236.4 mask: white inside, black in the rounded-off corners, the last column covered 60 %, the
  // top row fully inside (the 0.4 beyond it is cut off).
  gfx::Context context(1);
  const gfx::Image mask = makeRoundedMask(415.6, 236.4, 10);
  const auto grey = [&](int x, int y) { return context.pixelAt(mask, x, y); };
  EXPECT_FLOAT_EQ(grey(200, 118).r, 1);
  EXPECT_FLOAT_EQ(grey(200, 118).a, 1);
  EXPECT_FLOAT_EQ(grey(200, 235).r, 1);
  EXPECT_FLOAT_EQ(grey(414, 118).r, 1);
  EXPECT_NEAR(grey(415, 118).r, gfx::srgbToLinear(0.6), 0.02);
  EXPECT_FLOAT_EQ(grey(415, 118).a, 1);  // grey without alpha: the uncovered part is black, not transparent
  EXPECT_FLOAT_EQ(grey(0, 0).r, 0);
  EXPECT_FLOAT_EQ(grey(0, 0).a, 1);
  EXPECT_FLOAT_EQ(grey(1, 234).r, 0);
  EXPECT_FLOAT_EQ(grey(5, 118).r, 1);
}

TEST(BoxBitmapsTest, OversizedBoxesGetNoBitmaps) {
  // A box far beyond any frame: the mask falls back to the square box, the decorations are left out.
  const gfx::Image mask = makeRoundedMask(9000.5, 20, 10);
  expectRect(mask.extent(), {0, 0, 9000.5, 20});
  gfx::Context context(1);
  EXPECT_FLOAT_EQ(context.pixelAt(mask, 0, 0).r, 1);  // no rounding
  EXPECT_TRUE(makeHighlightEdge(20, 9000, 10).isEmpty());
  EXPECT_TRUE(makeReflectionGradient(9000, 20).isEmpty());
  EXPECT_EQ(makeRoundedMask(kMaxBoxBitmapSide, 20, 10).extent().width, kMaxBoxBitmapSide);  // still drawn
}

TEST(BoxBitmapsTest, HighlightStrokeRunsInsideTheEdge) {
  gfx::Context context(1);
  const float strokeAlpha = 89 / 255.0f;  // white at 0.35 in an 8-bit bitmap
  struct Case {
    double radius;
    bool squareCorner;  // the stroke passes through the corner pixel (1, 1)
  };
  for (const Case& c : std::vector<Case>{{10, false}, {1.5, true}, {0, true}}) {
    SCOPED_TRACE(c.radius);
    const gfx::Image edge = makeHighlightEdge(415.6, 236.4, c.radius);
    const auto alpha = [&](int x, int y) { return context.pixelAt(edge, x, y).a; };
    // 1 wide, centred 1.5 in: it covers exactly the second row and column.
    EXPECT_NEAR(alpha(200, 1), strokeAlpha, 0.01);
    EXPECT_NEAR(alpha(1, 118), strokeAlpha, 0.01);
    EXPECT_NEAR(alpha(200, 0), 0, 0.01);
    EXPECT_NEAR(alpha(200, 2), 0, 0.01);
    EXPECT_NEAR(alpha(200, 118), 0, 0.01);
    EXPECT_NEAR(context.pixelAt(edge, 200, 1).r, strokeAlpha, 0.01);  // white, premultiplied
    if (c.squareCorner) {
      EXPECT_GT(alpha(1, 1), 0.25);
    } else {
      // Radius 8.5 about (10, 10): the stroke crosses the diagonal near (4, 4), leaving the corner pixel clear.
      EXPECT_NEAR(alpha(1, 1), 0, 0.01);
      EXPECT_GT(alpha(3, 3) + alpha(4, 4), 0.05);
    }
  }
}

TEST(BoxBitmapsTest, ReflectionGradientRunsFromWhiteAtTheTopToBlackAtTheBottom) {
  gfx::Context context(1);
  const gfx::Image gradient = makeReflectionGradient(415.6, 141.84);
  ASSERT_EQ(gradient.extent().height, 142);
  std::vector<float> column;
  for (int y = 0; y < 142; ++y) {
    column.push_back(context.pixelAt(gradient, 100, y).r);
    EXPECT_FLOAT_EQ(context.pixelAt(gradient, 100, y).a, 1);
  }
  EXPECT_LT(column.front(), 0.01);
  EXPECT_GT(column.back(), 0.98);
  EXPECT_TRUE(std::is_sorted(column.begin(), column.end()));
  EXPECT_FLOAT_EQ(context.pixelAt(gradient, 0, 70).r, context.pixelAt(gradient, 415, 70).r);  // no horizontal change
}

// A box 415.6 x 236.4, opaque: blue in its lower 38 %, red in its top 30 units, green between.
gfx::Image bandedBox() {
  const gfx::Image blue = gfx::Image::constantColor({0, 0, 1, 1}).cropped({0, 0, 415.6, 236.4});
  const gfx::Image green = gfx::Image::constantColor({0, 1, 0, 1}).cropped({0, 0.38 * 236.4, 415.6, 0.62 * 236.4});
  const gfx::Image red = gfx::Image::constantColor({1, 0, 0, 1}).cropped({0, 206.4, 415.6, 30});
  return red.compositedOver(green.compositedOver(blue));
}

TEST(BoxDecorationsTest, ReflectionHangsBelowTheBoxUpsideDownAndFaded) {
  const gfx::Image reflection = makeReflection(bandedBox(), 415.6, 236.4);
  // 0.6 of 236.4 = 141.84 high, from y = -145.84 to y = -4.
  expectRect(reflection.extent(), {0, -145.84, 415.6, 141.84});

  gfx::Context context(1);
  const auto at = [&](int x, int y) { return context.pixelAt(reflection, x, y); };
  // The strip holds the box's upper 60 % upside down: green at its top, at close to the full 35 %...
  const gfx::Pixel top = at(200, -5);
  EXPECT_GT(top.a, 0.33);
  EXPECT_LT(top.a, 0.3501);
  EXPECT_NEAR(top.g / top.a, 1, 1e-3);
  // ...and the box's top edge (red) at its bottom, where it has faded to almost nothing.
  const gfx::Pixel bottom = at(200, -140);
  EXPECT_GT(bottom.a, 0);
  EXPECT_LT(bottom.a, 0.01);
  EXPECT_NEAR(bottom.r / bottom.a, 1, 1e-3);
  // Fading out downwards, never above 35 %, never the lower part of the box; nothing above the strip.
  float previous = 1;
  for (int y = -5; y >= -145; y -= 10) {
    const gfx::Pixel p = at(200, y);
    EXPECT_LE(p.a, previous + 1e-6f) << y;
    EXPECT_LE(p.a, 0.3501f) << y;
    EXPECT_FLOAT_EQ(p.b, 0) << y;
    previous = p.a;
  }
  EXPECT_FLOAT_EQ(at(200, -3).a, 0);
  EXPECT_FLOAT_EQ(at(200, -147).a, 0);
}

TEST(BoxDecorationsTest, GlowSurroundsTheBoxAndFadesOut) {
  const gfx::Color teal{0x18 / 255.0, 0x8A / 255.0, 0x8A / 255.0, 1};
  const gfx::Image glow = makeGlow(415.6, 236.4, teal);
  // The 475.6 x 296.4 rectangle at (-30, -30), grown by 3 sigma (42) by the blur.
  expectRect(glow.extent(), {-72, -72, 415.6 + 144, 236.4 + 144});
  gfx::Context context(1);
  const gfx::Pixel centre = context.pixelAt(glow, 200, 118);
  EXPECT_NEAR(centre.a, 0.35, 0.005);
  EXPECT_NEAR(centre.g / centre.a, gfx::srgbToLinear(0x8A / 255.0), 0.01);  // the colour, not its alpha
  EXPECT_NEAR(context.pixelAt(glow, 200, -30).a, 0.175, 0.02);              // the rectangle's edge: half
  EXPECT_LT(context.pixelAt(glow, 200, -71).a, 0.002);
  EXPECT_NEAR(context.pixelAt(glow, -30, 118).a, context.pixelAt(glow, 445, 118).a, 0.01);  // centred
}

TEST(BoxDecorationsTest, ShadowShapeIsTheRoundedBoxBlurred) {
  gfx::Context context(1);
  const gfx::Image mask = makeRoundedMask(415.6, 236.4, 10);
  for (const BoxShadowLook& look : {BoxShadowLook::normal(), BoxShadowLook::fancy()}) {
    SCOPED_TRACE(look.sigma);
    const gfx::Image shadow = makeShadowShape(mask, 415.6, 236.4, look);
    EXPECT_NEAR(context.pixelAt(shadow, 200, 118).a, look.alpha, 0.002);
    EXPECT_FLOAT_EQ(context.pixelAt(shadow, 200, 118).r, 0);
    EXPECT_NEAR(context.pixelAt(shadow, 200, 0).a, look.alpha / 2, 0.03);
    EXPECT_NEAR(shadow.extent().x, -3 * look.sigma, 1e-9);
  }
  EXPECT_NEAR(BoxShadowLook::fancy().alpha, 0.455, 1e-12);
  EXPECT_NEAR(BoxShadowLook::fancy().sigma, 10.8, 1e-12);
  EXPECT_NEAR(BoxShadowLook::fancy().offsetY, -6.4, 1e-12);
}

TEST(BoxDecorationsTest, TiltDrawsTheInnerSideInMirrorImageLeftAndRight) {
  const gfx::Rect extent{-72, -145.84, 559.6, 454.24};
  const double dx = 0.09 * 559.6, dy = 0.05 * 454.24;
  const TiltQuad right = tiltCorners(extent, OverlayPlacement::bottomRight);
  const TiltQuad left = tiltCorners(extent, OverlayPlacement::bottomLeft);
  // Right-hand corners keep the right side whole and draw in the left one.
  const TiltQuad expectedRight = {{{-72 + dx, 308.4 - dy}, {487.6, 308.4}, {487.6, -145.84}, {-72 + dx, -145.84 + dy}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(right[i].x, expectedRight[i].x, 1e-9) << i;
    EXPECT_NEAR(right[i].y, expectedRight[i].y, 1e-9) << i;
  }
  // Left-hand corners are the mirror image about the extent's middle: top-left <-> top-right,
  // bottom-right <-> bottom-left.
  const int mirrored[4] = {1, 0, 3, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(left[i].x, extent.minX() + extent.maxX() - right[mirrored[i]].x, 1e-9) << i;
    EXPECT_NEAR(left[i].y, right[mirrored[i]].y, 1e-9) << i;
  }
  for (OverlayPlacement top : {OverlayPlacement::topLeft, OverlayPlacement::topRight}) {
    const TiltQuad quad = tiltCorners(extent, top);
    const TiltQuad& same = top == OverlayPlacement::topLeft ? left : right;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(quad[i].x, same[i].x);
      EXPECT_EQ(quad[i].y, same[i].y);
    }
  }
}

TEST(BoxDecorationsTest, TiltedSquareIsShortenedOnTheInnerSide) {
  const gfx::Image square = gfx::Image::constantColor({1, 1, 1, 1}).cropped({0, 0, 200, 200});
  gfx::Context context(1);
  struct Case {
    OverlayPlacement corner;
    int innerX;  // a column near the side drawn in
    int outerX;  // a column near the side kept whole
    gfx::Rect extent;
  };
  for (const Case& c : std::vector<Case>{{OverlayPlacement::bottomRight, 20, 197, {18, 0, 182, 200}},
                                         {OverlayPlacement::bottomLeft, 179, 2, {0, 0, 182, 200}}}) {
    const gfx::Image tilted = applyTilt(square, c.corner);
    expectRect(tilted.extent(), c.extent);
    // The outer side reaches the top and the bottom; the inner side stops 5 % (10) short at each end.
    EXPECT_NEAR(context.pixelAt(tilted, c.outerX, 198).a, 1, 0.01);
    EXPECT_NEAR(context.pixelAt(tilted, c.outerX, 1).a, 1, 0.01);
    EXPECT_NEAR(context.pixelAt(tilted, c.innerX, 198).a, 0, 0.01);
    EXPECT_NEAR(context.pixelAt(tilted, c.innerX, 1).a, 0, 0.01);
    EXPECT_NEAR(context.pixelAt(tilted, c.innerX, 100).a, 1, 0.01);
    // Drawn in by 9 % (18): the inner edge's first column is empty.
    EXPECT_NEAR(context.pixelAt(tilted, c.corner == OverlayPlacement::bottomRight ? 5 : 194, 100).a, 0, 0.01);
  }

  // Without the perspective filter, or without its output, the picture stays as it is.
  for (bool make : {false, true}) {
    gfx::ScopedUnavailable seam(make ? std::vector<std::string>{} : std::vector<std::string>{"CIPerspectiveTransform"},
                                make ? std::vector<std::string>{"CIPerspectiveTransform"} : std::vector<std::string>{});
    EXPECT_EQ(applyTilt(square, OverlayPlacement::bottomRight).node(), square.node());
  }
}

}  // namespace
}  // namespace vidlark
