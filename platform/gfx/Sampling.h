#pragma once

#include <cmath>
#include <cstring>

#include "platform/gfx/Tile.h"

// Small pixel helpers shared by the engine's loops. A pixel is four floats; `F4` lets the compiler keep one in a
// vector register on every x86-64 (SSE2 is the baseline, nothing wider is assumed).
namespace vidlark::gfx::detail {

typedef float F4 __attribute__((vector_size(16)));

inline F4 load4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, F4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline F4 splat(float s) {
  return F4{s, s, s, s};
}

// Two pixels side by side (one AVX register in the wide loops, two SSE registers in the baseline ones). The helpers
// are always inlined, so that no 32-byte vector crosses a call (whose convention would differ between the copies).
typedef float F8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
__attribute__((always_inline)) inline F8 load8(const float* p) {
  F8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
__attribute__((always_inline)) inline void store8(float* p, F8 v) {
  std::memcpy(p, &v, sizeof v);
}
// Each pixel's alpha in all four of its lanes.
__attribute__((always_inline)) inline F8 alphaLanes(F8 v) {
  return __builtin_shuffle(v, I8{3, 3, 3, 3, 7, 7, 7, 7});
}
#pragma GCC diagnostic pop

// Bilinear sample of a tile at (sx, sy) in picture coordinates (pixel centres at i + 0.5); pixels outside the tile
// count as transparent.
inline F4 sampleBilinear(const Tile& t, double sx, double sy) {
  if (t.isEmpty())
    return splat(0);
  const double u = sx - 0.5 - t.rect.x0;
  const double v = sy - 0.5 - t.rect.y0;
  const double fu = std::floor(u), fv = std::floor(v);
  const int w = t.rect.width(), h = t.rect.height();
  if (fu < -1 || fv < -1 || fu >= w || fv >= h)
    return splat(0);
  const int i = static_cast<int>(fu), j = static_cast<int>(fv);
  const float ax = static_cast<float>(u - fu), ay = static_cast<float>(v - fv);
  F4 top = splat(0), bottom = splat(0);
  if (j >= 0) {
    const float* r = t.data + static_cast<std::ptrdiff_t>(j) * t.stride;
    if (i >= 0)
      bottom += load4(r + i * 4) * (1 - ax);
    if (i + 1 < w)
      bottom += load4(r + (i + 1) * 4) * ax;
  }
  if (j + 1 < h) {
    const float* r = t.data + static_cast<std::ptrdiff_t>(j + 1) * t.stride;
    if (i >= 0)
      top += load4(r + i * 4) * (1 - ax);
    if (i + 1 < w)
      top += load4(r + (i + 1) * 4) * ax;
  }
  return bottom * (1 - ay) + top * ay;
}

// sampleBilinear with the checks skipped when all four taps lie inside the tile: the same sums, so the same
// result, for the warps whose source points mostly land inside.
inline F4 sampleBilinearInside(const Tile& t, double sx, double sy) {
  const double u = sx - 0.5 - t.rect.x0, v = sy - 0.5 - t.rect.y0;
  const double fu = std::floor(u), fv = std::floor(v);
  if (!(fu >= 0 && fv >= 0 && fu < t.rect.width() - 1 && fv < t.rect.height() - 1))
    return sampleBilinear(t, sx, sy);
  const int i = static_cast<int>(fu), j = static_cast<int>(fv);
  const float ax = static_cast<float>(u - fu), ay = static_cast<float>(v - fv);
  const float* r0 = t.data + static_cast<std::ptrdiff_t>(j) * t.stride + i * 4;
  const float* r1 = r0 + t.stride;
  const F4 bottom = load4(r0) * (1 - ax) + load4(r0 + 4) * ax;
  const F4 top = load4(r1) * (1 - ax) + load4(r1 + 4) * ax;
  return bottom * (1 - ay) + top * ay;
}

// The pixel at (x, y) or transparent.
inline F4 pixelAt(const Tile& t, int x, int y) {
  if (t.isEmpty() || x < t.rect.x0 || x >= t.rect.x1 || y < t.rect.y0 || y >= t.rect.y1)
    return splat(0);
  return load4(t.at(x, y));
}

}  // namespace vidlark::gfx::detail
