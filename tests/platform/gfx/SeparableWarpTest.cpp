#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Kernel.h"
#include "platform/gfx/Simd.h"
#include "tests/platform/gfx/GfxTestSupport.h"

// A separable warp of a clamped picture reads the clamp's input itself and skips the clamping of its taps where all
// four lie inside; it must show what the general warp shows for the same source points.
namespace vidlark::gfx {
namespace {

using test::makeImage;

TEST(SeparableWarpTest, ClampedPicturesWarpAsTheGeneralWarpDoes) {
  Context context(2);
  struct Case {
    int width, height;
    Point origin;
    double amplitude;  // the largest move either way, in pixels
  };
  // Odd sizes, a picture off the origin, moves of a fraction of a pixel and moves that reach past every edge.
  for (const Case& c : {Case{37, 23, {0, 0}, 4.3}, Case{64, 40, {5, -3}, 0.4}, Case{19, 31, {-2, 7}, 11.7}}) {
    const Image picture = makeImage(c.width, c.height, [](int x, int y) {
                            const float a = 0.4f + 0.6f * float((x * 5 + y * 3) % 7) / 6;
                            return Pixel{a * float(x % 5) / 4, a * float(y % 4) / 3, a * float((x + 2 * y) % 9) / 8, a};
                          }).transformed(Affine::translation(c.origin.x, c.origin.y));
    const Rect e = picture.extent();
    auto shiftX = [](double y, std::span<const double> a) { return a[0] * std::sin(y * 0.41 + 0.3); };
    auto shiftY = [](double x, std::span<const double> a) { return a[0] * std::cos(x * 0.29 - 0.7); };
    const auto separable = WarpKernel::makeSeparable("testSeparable", shiftX, shiftY);
    const auto general = WarpKernel::make("testGeneral", [=](Point p, std::span<const double> a) {
      return Point{p.x + shiftX(p.y, a), p.y + shiftY(p.x, a)};
    });
    ASSERT_TRUE(separable && general);
    auto roi = [&](const Rect& r) { return r.grownBy(c.amplitude + 1, c.amplitude + 1); };
    const Image fast = separable->apply(e, roi, picture.clampedToExtent(), {c.amplitude})->cropped(e);
    const Image plain = general->apply(e, roi, picture.clampedToExtent(), {c.amplitude})->cropped(e);
    const PixelRect window = PixelRect::coveringPixels(e).grownBy(2, 2);
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
    const auto expected = context.renderPixels(plain, window);
    for (const bool baseline : {false, true}) {
      std::optional<detail::ScopedBaselineLoops> hold;
      if (baseline)
        hold.emplace();
      const auto actual = context.renderPixels(fast, window);
      ASSERT_EQ(actual.size(), expected.size());
      int reported = 0;
      for (std::size_t i = 0; i < actual.size() && reported < 5; ++i) {
        const Pixel& a = actual[i];
        const Pixel& x = expected[i];
        const float d = std::max({std::abs(a.r - x.r), std::abs(a.g - x.g), std::abs(a.b - x.b), std::abs(a.a - x.a)});
        if (d > 1e-5f) {
          ++reported;
          ADD_FAILURE() << what << (baseline ? " (baseline loops)" : "") << ": pixel " << i << " differs by " << d;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vidlark::gfx
