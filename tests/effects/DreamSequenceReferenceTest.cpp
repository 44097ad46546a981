/*
 * Renders Dream Sequence through applyDreamSequence and compares it byte by byte with
 * referenceDreamSequence. The reference rebuilds the frame from generic operations: ripple warp,
 * colour grading, glow and bloom, red and blue fringes, an optional echo, nine zoomed copies, a
 * drift transform, screened orbs, a soft light, a vignette and glints. The reference also returns
 * its fringed stage. The test renders that stage to pixels and passes it in as the next frame's
 * echo, while the effect gets the same DreamEchoFrame and KeptPictureRenderer objects on both
 * calls. The two frames may differ only by rounding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/DreamSequenceEffect.h"
#include "effects/EffectCompositing.h"
#include "effects/EffectKernels.h"
#include "effects/EffectTime.h"
#include "effects/KeptPicture.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Filter.h"
#include "platform/gfx/Kernel.h"

// Dream Sequence's frame against the same recipe written step by step with the engine's plain operations (a general
// warp, colour matrices, transforms, crops, fades and composites, one frame-sized glint layer): whatever the effect
// and the engine do in one pass or on a reduced grid must show the same picture.
namespace vidlark::effects {
namespace {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

// A camera-like picture with fine detail (stripes, a checker, sharp edges) where sampling differences would show.
Image detailedScene() {
  std::vector<gfx::Pixel> px;
  px.reserve(1280 * 720);
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      // Pixel centres map to u and v inside (0, 1), giving a smooth colour ramp that the rules
      // below overwrite in places.
      const float u = (x + 0.5f) / 1280, v = (y + 0.5f) / 720;
      gfx::Pixel p{0.15f + 0.6f * u, 0.1f + 0.5f * v, 0.55f - 0.35f * u, 1};
      const float dx = u - 0.4f, dy = v - 0.6f;
      // A disc of radius sqrt(0.02), about 0.14 in normalised units around (0.4, 0.6). In pixels
      // it is an ellipse, since u and v divide by different sizes.
      if (dx * dx + dy * dy < 0.02f)
        p = {0.95f, 0.85f, 0.7f, 1};
      if (u > 0.7f && u < 0.8f)
        p = {0.02f, 0.03f, 0.05f, 1};
      // A 3 px checker in the top 200 rows, darkened to 30 %.
      if (y < 200 && ((x / 3 + y / 3) % 2 == 0))
        p = {p.r * 0.3f, p.g * 0.3f, p.b * 0.3f, 1};
      // Two-pixel-wide white lines every seven columns in the lower-left corner.
      if (x < 300 && y > 500 && x % 7 < 2)
        p = {1, 1, 1, 1};
      px.push_back(p);
    }
  }
  return Image::fromPixels(1280, 720, std::move(px));
}

Image radial(gfx::Point c, double r0, double r1, const Color& c0, const Color& c1) {
  // Blends c0 at radius r0 into c1 at radius r1 around c. Every caller crops the result to the
  // frame.
  auto f = gfx::Filter::make("CIRadialGradient");
  f->setValue(gfx::kCIInputCenterKey, Vector{c.x, c.y});
  f->setValue("inputRadius0", r0);
  f->setValue("inputRadius1", r1);
  f->setValue("inputColor0", c0);
  f->setValue("inputColor1", c1);
  return *f->outputImage();
}

struct ReferenceFrame {
  Image output;
  Image fringed;
};

ReferenceFrame referenceDreamSequence(const Image& picture, double t, const Image* echo) {
  const gfx::Rect e = picture.extent();
  const double W = e.width, H = e.height, cx = e.x + W / 2, cy = e.y + H / 2;
  // The warp gets reducedDreamRippleTime(t), not t, so that the sine phases built from it stay
  // exact at times near 8.2e8 s.
  const double rt = reducedDreamRippleTime(t);
  const auto warp = gfx::WarpKernel::make("referenceRipple", [](gfx::Point d, std::span<const double> a) {
    // For each output point the source is shifted: x by a[0] times a sine of y, and y by a[0]
    // times a sine of x. Here a[0] is the amplitude 9 and a[1] is the reduced time.
    return gfx::Point{d.x + a[0] * std::sin(d.y * 0.015 + a[1] * 0.6), d.y + a[0] * std::sin(d.x * 0.013 + a[1] * 0.5)};
  });
  // Reading a clamped copy repeats the edge pixels wherever the warp reaches outside. The
  // region-of-interest rule for amplitude 9 says how far each output area reads, and the result is
  // cropped back to the frame.
  const Image rippled = warp->apply(e, dreamRippleRegionOfInterest(9), picture.clampedToExtent(), {9, rt})->cropped(e);
  const Image base = rippled
                         .applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.92},
                                                             {gfx::kCIInputContrastKey, 0.88},
                                                             {gfx::kCIInputBrightnessKey, 0.015}})
                         .applyingFilter("CIGammaAdjust", {{"inputPower", 0.9}})
                         .applyingFilter("CIHueAdjust", {{gfx::kCIInputAngleKey, sinAt(0.12, t) * 0.9599310885968813}});
  // The glow is a blurred, slightly brightened copy at 32 % alpha, laid over the graded base
  // before the bloom.
  const Image glow = withAlpha(
      base.gaussianBlurred(5.5).cropped(e).applyingFilter("CIColorControls", {{gfx::kCIInputBrightnessKey, 0.06}}),
      0.32);
  const Image bloomed = over(glow, base)
                            .cropped(e)
                            .applyingFilter("CIBloom", {{gfx::kCIInputRadiusKey, 6}, {gfx::kCIInputIntensityKey, 0.45}})
                            .cropped(e);
  // The fringe offset f swings between 1 and 3 px.
  const double f = 2 + sinAt(0.9, t);
  // The colour matrix zeroes green and blue, leaving a red-only copy moved f px right. The
  // blue-only copy below moves f px left, and screening both with the bloomed picture separates
  // red and blue at edges.
  const Image red =
      bloomed
          .applyingFilter("CIColorMatrix", {{"inputGVector", Vector{0, 0, 0, 0}}, {"inputBVector", Vector{0, 0, 0, 0}}})
          .transformed(gfx::Affine::translation(f, 0));
  const Image blue =
      bloomed
          .applyingFilter("CIColorMatrix", {{"inputRVector", Vector{0, 0, 0, 0}}, {"inputGVector", Vector{0, 0, 0, 0}}})
          .transformed(gfx::Affine::translation(-f, 0));
  const Image fringed = screen(screen(red, blue), bloomed).cropped(e);
  // With an echo, the previous frame's fringed stage is laid on top at 16 % alpha. The first frame
  // uses the fringed picture alone.
  const Image echoed = echo ? over(withAlpha(*echo, 0.16), fringed).cropped(e) : fringed;

  // amp swings between 0.2 and 1.0.
  const double amp = 0.6 + 0.4 * sinAt(0.22, t);
  Image acc = echoed;
  // Nine copies are scaled about the centre by 1 + amp x 0.075 x i, each laid at 24 % over the
  // running picture. At amp 1 the ninth copy is 1.675 times the frame size.
  for (int i = 1; i <= 9; ++i) {
    const double s = 1 + amp * 0.075 * i;
    const gfx::Affine m = gfx::Affine::translation(cx, cy).scaled(s, s).translated(-cx, -cy);
    acc = over(withAlpha(echoed.transformed(m).cropped(e), 0.24), acc).cropped(e);
  }
  // k swings between 1.03 and 1.06.
  const double k = 1.045 + 0.015 * sinAt(0.2, t);
  const double theta = 0.010471975511965976 * sinAt(0.08, t);
  // The drift rotates and scales about the centre, then moves the picture by up to 4 px across and
  // 3 px down or up.
  const gfx::Affine drift =
      gfx::Affine::translation(cx, cy).rotated(theta).scaled(k, k).translated(-cx, -cy).translated(4 * sinAt(0.15, t),
                                                                                                   3 * cosAt(0.12, t));
  acc = acc.transformed(drift).cropped(e);
  // Each orb's gradient runs from its colour at a fifth of its radius to the same colour at zero
  // alpha. The radius is a fraction of the frame width.
  for (const DreamOrb& orb : dreamOrbs()) {
    const double r = orb.radius * W;
    const Color clear{orb.color.red, orb.color.green, orb.color.blue, 0};
    acc = screen(radial(dreamOrbCentre(orb, e, t), 0.2 * r, r, orb.color, clear).cropped(e), acc).cropped(e);
  }
  // A broad warm light that wanders around the centre, 9 % opaque at 0.1 W and fading to nothing
  // at 0.75 W.
  acc = screen(radial({cx + 24 * sinAt(0.1, t), cy + 18 * cosAt(0.09, t)}, 0.1 * W, 0.75 * W, {1.0, 0.97, 0.9, 0.09},
                      {1.0, 0.97, 0.9, 0})
                   .cropped(e),
               acc)
            .cropped(e);
  const Image vignetted =
      acc.applyingFilter("CIVignette", {{gfx::kCIInputIntensityKey, 0.55}, {gfx::kCIInputRadiusKey, 1.9}});
  // The glints go on last, over the vignetted picture. The fringed stage is returned alongside so
  // the test can make the next echo from it.
  return {makeGlints(W, H, t).compositedOver(vignetted).cropped(e), fringed};
}

std::vector<std::uint8_t> frameBytes(gfx::Context& context, const Image& image) {
  // Four bytes per pixel, with a row stride of 1280 x 4 bytes.
  std::vector<std::uint8_t> bytes(1280 * 720 * 4);
  context.render(image, {0, 0, 1280, 720}, bytes.data(), 1280 * 4);
  return bytes;
}

void expectSameFrame(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                     const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size());
  int worst = 0;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const int d = std::abs(int(actual[i]) - int(expected[i]));
    differing += d > 0 ? 1 : 0;
    worst = std::max(worst, d);
  }
  // Rounding only: no byte more than a step apart and few a step apart (the fringes moved by a fifth of a pixel
  // already change 2.5 % of the bytes, some by two steps).
  EXPECT_LE(worst, 1) << what;
  // Fewer than 0.5 % of the bytes may differ at all.
  EXPECT_LT(static_cast<double>(differing) / static_cast<double>(actual.size()), 0.005)
      << what << ": " << differing << " bytes differ";
}

TEST(DreamSequenceReferenceTest, FramesMatchTheStepByStepRecipe) {
  gfx::Context context(2);
  const Image picture = detailedScene();
  // Two moments (the zoom spread, fringe width and drift differ), each a first frame and one with an echo.
  for (const double t : {8.2e8 + 0.25, 8.2e8 + 13.7}) {
    DreamEchoFrame echo;
    KeptPictureRenderer keeper;
    const ReferenceFrame first = referenceDreamSequence(picture, t, nullptr);
    expectSameFrame(frameBytes(context, applyDreamSequence(picture, t, echo, keeper)),
                    frameBytes(context, first.output), "first frame at " + std::to_string(t));
    // Renders the reference's fringed stage into a fixed image, so the second reference frame
    // layers an echo made of pixels.
    const Image keptEcho = context.renderToImage(first.fringed, {0, 0, 1280, 720});
    // One 30 fps frame later. Reusing echo and keeper lets the effect draw on what it kept from
    // the first call.
    const double next = t + 1.0 / 30;
    const ReferenceFrame second = referenceDreamSequence(picture, next, &keptEcho);
    expectSameFrame(frameBytes(context, applyDreamSequence(picture, next, echo, keeper)),
                    frameBytes(context, second.output), "echoed frame at " + std::to_string(next));
  }
}

}  // namespace
}  // namespace vidlark::effects
