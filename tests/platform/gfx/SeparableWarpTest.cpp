#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Filters.h"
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

// A clamped 8-bit picture (or a colour chain over it) that only the warp reads has its rows made as the warp reads
// them, in a window slid down the picture: the pixels of the same warp of the picture kept first, and no pass of its
// own. Moves large and small, a picture tall enough for the window to slide several times in each band, windows past
// its edges.
TEST(SeparableWarpTest, MadeRowsWarpAsTheKeptPictureDoes) {
  Context context(2);
  constexpr int w = 41, h = 1500;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w * h * 4));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : (i * 29 + i / 164) % 256);
  const Image camera = Image::fromBGRA8(bytes.data(), w, h, w * 4, nullptr);
  const Image graded = filters::colorControls(camera, {.saturation = 0.6, .contrast = 1.2});
  auto shiftX = [](double y, std::span<const double> a) { return a[0] * std::sin(y * 0.037 + 0.3); };
  auto shiftY = [](double x, std::span<const double> a) { return a[0] * std::cos(x * 0.21 - 0.7); };
  const auto separable = WarpKernel::makeSeparable("testMadeRows", shiftX, shiftY);
  ASSERT_TRUE(separable);
  for (const double amplitude : {0.6, 9.0, 23.5}) {
    for (const auto& [name, picture] : {std::pair{"picture", camera}, std::pair{"graded picture", graded}}) {
      const Rect e = picture.extent();
      auto roi = [&](const Rect& r) { return r.grownBy(amplitude + 1, amplitude + 1); };
      auto warped = [&](const Image& p) {
        return separable->apply(e, roi, p.clampedToExtent(), {amplitude})->cropped(e);
      };
      const Image kept = context.renderToImage(picture, PixelRect::coveringPixels(e));
      const PixelRect window = PixelRect::coveringPixels(e).grownBy(3, 2);
      RenderStats madeStats, keptStats;
      const auto made = context.renderPixels(warped(picture), window, &madeStats);
      const std::string what = std::string(name) + ", amplitude " + std::to_string(amplitude);
      EXPECT_TRUE(test::samePixels(made, context.renderPixels(warped(kept), window, &keptStats))) << what;
      EXPECT_EQ(madeStats.evaluatedPixels, keptStats.evaluatedPixels) << what;
    }
  }
}

// The wide copy works the columns whose taps need no clamping two at a time; both copies must give, to the bit, the
// blend the per-pixel loops give: a (1 - ax) + b ax along both rows, then the same between them (fused into
// multiply-adds in the wide copy), with every tap clamped to the picture.
TEST(SeparableWarpTest, ClampedWarpsGiveTheExactBlendOfTheTapsInBothLoopCopies) {
  const int w = 47, h = 29;
  const Point origin{3, -4};
  const auto wave = [](double v) { return static_cast<float>(0.5 + 0.5 * std::sin(v)); };
  const auto fill = [&](int x, int y) {
    const float a = 0.2f + 0.8f * wave(x * 2.3 + y * 1.7);
    return Pixel{a * wave(x * 3.1 - y * 0.7), a * wave(x * 1.3 + y * 2.9), a * wave(y * 3.7 - x * 0.3), a};
  };
  const Image picture = makeImage(w, h, fill).transformed(Affine::translation(origin.x, origin.y));
  // Row moves change every few columns (a pair of columns then straddles two moves) and reach past the top and the
  // bottom; sideways moves reach past both sides.
  auto shiftX = [](double y, std::span<const double> a) { return a[0] * std::sin(y * 0.37 + 0.2); };
  auto shiftY = [](double x, std::span<const double> a) { return a[1] * std::cos(x * 0.23 - 0.4); };
  const auto kernel = WarpKernel::makeSeparable("testExactSeparable", shiftX, shiftY);
  ASSERT_TRUE(kernel);
  const std::vector<double> args{3.6, 2.7};
  const Rect e = picture.extent();
  const auto warped = kernel->apply(
      e, [](const Rect& r) { return r.grownBy(5, 5); }, picture.clampedToExtent(), args);
  ASSERT_TRUE(warped);
  const PixelRect window = PixelRect::coveringPixels(e);
  Context context(2);
  for (const bool baseline : {false, true}) {
    std::optional<detail::ScopedBaselineLoops> hold;
    if (baseline)
      hold.emplace();
    const bool fused = detail::wideLoops();
    const auto blend = [fused](float a, float b, float f) {
      return fused ? std::fma(a, 1 - f, b * f) : a * (1 - f) + b * f;
    };
    const auto actual = context.renderPixels(*warped, window);
    int reported = 0;
    for (int y = window.y0; y < window.y1; ++y) {
      const double dx = shiftX(y + 0.5, args);
      const float ax = static_cast<float>(dx - std::floor(dx));
      const int i = static_cast<int>(std::floor(dx));
      for (int x = window.x0; x < window.x1; ++x) {
        const double dy = shiftY(x + 0.5, args);
        const float ay = static_cast<float>(dy - std::floor(dy));
        const int px = x + i - static_cast<int>(origin.x),
                  py = y + static_cast<int>(std::floor(dy)) - static_cast<int>(origin.y);
        const auto tap = [&](int tx, int ty) { return fill(std::clamp(tx, 0, w - 1), std::clamp(ty, 0, h - 1)); };
        const Pixel p00 = tap(px, py), p10 = tap(px + 1, py), p01 = tap(px, py + 1), p11 = tap(px + 1, py + 1);
        const auto channel = [&](float Pixel::*m) {
          return blend(blend(p00.*m, p10.*m, ax), blend(p01.*m, p11.*m, ax), ay);
        };
        const Pixel expected{channel(&Pixel::r), channel(&Pixel::g), channel(&Pixel::b), channel(&Pixel::a)};
        const Pixel& got = actual[static_cast<std::size_t>((y - window.y0) * window.width() + (x - window.x0))];
        if (!(got == expected) && reported++ < 5) {
          ADD_FAILURE() << (baseline ? "baseline loops" : "this machine's loops") << " at (" << x << ", " << y << "): ("
                        << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") expected (" << expected.r
                        << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
        }
      }
    }
  }
}

}  // namespace
}  // namespace vidlark::gfx
