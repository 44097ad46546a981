#pragma once

#include <vector>

#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects::testing {

// Working-space test pictures whose pixels tell where they came from.

// Red = x / width, green = y / height (pixel centres), blue 0.25, opaque.
inline gfx::Image coordinatePicture(int width, int height) {
  std::vector<gfx::Pixel> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back({(x + 0.5f) / width, (y + 0.5f) / height, 0.25f, 1});
    }
  }
  return gfx::Image::fromPixels(width, height, std::move(pixels));
}

// One opaque colour (working-space values) over width x height.
inline gfx::Image flatPicture(int width, int height, float r, float g, float b) {
  return gfx::Image::fromPixels(width, height,
                                std::vector<gfx::Pixel>(static_cast<std::size_t>(width) * height, {r, g, b, 1}));
}

// A camera-like picture: smooth gradients with a bright disc and a dark bar, so that every filter has something to
// change. Extent 0, 0, width, height.
inline gfx::Image scenePicture(int width, int height) {
  std::vector<gfx::Pixel> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      const float dx = u - 0.4f, dy = v - 0.6f;
      const bool disc = dx * dx + dy * dy < 0.02f;
      const bool bar = u > 0.7f && u < 0.8f;
      gfx::Pixel p{0.2f + 0.6f * u, 0.1f + 0.5f * v, 0.5f - 0.3f * u, 1};
      if (disc) {
        p = {0.95f, 0.85f, 0.7f, 1};
      } else if (bar) {
        p = {0.02f, 0.03f, 0.05f, 1};
      }
      pixels.push_back(p);
    }
  }
  return gfx::Image::fromPixels(width, height, std::move(pixels));
}

// The picture moved so that its extent starts at `x`, `y` (as an aspect-filled 4:3 camera picture starts at
// 0, -120).
inline gfx::Image movedTo(const gfx::Image& picture, double x, double y) {
  return picture.transformed(gfx::Affine::translation(x, y));
}

}  // namespace vidlark::effects::testing
