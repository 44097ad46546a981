#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/PixelRect.h"

namespace vidlark::gfx::test {

// A small picture of working-space pixels; f(x, y) gives the pixel at column x, row y (rows counted upwards).
template <typename F>
Image makeImage(int w, int h, F f) {
  std::vector<Pixel> pixels;
  pixels.reserve(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixels.push_back(f(x, y));
  }
  return Image::fromPixels(w, h, std::move(pixels));
}

// The bilinear sample at (sx, sy) (pixel centres at i + 0.5) of the picture fill(x, y) over crop, transparent
// outside it, summed in double precision: the reference that resampling paths are checked against.
template <typename F>
Pixel bilinearReference(const F& fill, const PixelRect& crop, double sx, double sy) {
  const double u = sx - 0.5, v = sy - 0.5;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  const double ax = u - i, ay = v - j;
  double sum[4] = {0, 0, 0, 0};
  const auto tap = [&](int px, int py, double wt) {
    if (px < crop.x0 || px >= crop.x1 || py < crop.y0 || py >= crop.y1)
      return;
    const Pixel p = fill(px, py);
    sum[0] += p.r * wt;
    sum[1] += p.g * wt;
    sum[2] += p.b * wt;
    sum[3] += p.a * wt;
  };
  tap(i, j, (1 - ax) * (1 - ay));
  tap(i + 1, j, ax * (1 - ay));
  tap(i, j + 1, (1 - ax) * ay);
  tap(i + 1, j + 1, ax * ay);
  return {float(sum[0]), float(sum[1]), float(sum[2]), float(sum[3])};
}

inline Pixel grey(float v, float a = 1) {
  return {v * a, v * a, v * a, a};
}

inline void expectPixelNear(const Pixel& actual, const Pixel& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Whether two renders hold the same pixels, every channel within `tolerance` (0: the same values); says where not.
inline ::testing::AssertionResult samePixels(const std::vector<Pixel>& actual, const std::vector<Pixel>& expected,
                                             float tolerance = 0) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << actual.size() << " pixels against " << expected.size();
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const Pixel& a = actual[i];
    const Pixel& e = expected[i];
    auto near = [tolerance](float x, float y) { return x == y || std::abs(x - y) <= tolerance; };
    if (!(near(a.r, e.r) && near(a.g, e.g) && near(a.b, e.b) && near(a.a, e.a)))
      return ::testing::AssertionFailure()
             << "pixel " << i << " is (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << "), not (" << e.r
             << ", " << e.g << ", " << e.b << ", " << e.a << ")";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace vidlark::gfx::test
