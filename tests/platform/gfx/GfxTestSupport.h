#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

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

inline Pixel grey(float v, float a = 1) {
  return {v * a, v * a, v * a, a};
}

inline void expectPixelNear(const Pixel& actual, const Pixel& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

}  // namespace vidlark::gfx::test
