#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/gfx/PixelRect.h"

namespace vidlark::gfx {

// A block of working-space pixels (float RGBA, premultiplied, linear) covering `rect`, rows stored bottom-up.
// Pixels outside `rect` are transparent. Tiles are cheap views: cropping or moving one by whole pixels shares the
// storage; `isUnique()` tells whether nobody else sees the storage, which is when it may be changed in place.
struct Tile {
  PixelRect rect;
  float* data = nullptr;      // pixel (rect.x0, rect.y0)
  std::ptrdiff_t stride = 0;  // floats from one row to the next
  std::shared_ptr<float> storage;

  bool isEmpty() const { return rect.isEmpty() || data == nullptr; }
  bool isUnique() const { return storage.use_count() == 1; }
  // The first pixel of row y (y in rect), i.e. pixel (rect.x0, y).
  float* row(int y) const { return data + static_cast<std::ptrdiff_t>(y - rect.y0) * stride; }
  float* at(int x, int y) const { return row(y) + static_cast<std::ptrdiff_t>(x - rect.x0) * 4; }

  // The part inside `sub` (intersected with rect), sharing the storage.
  Tile view(const PixelRect& sub) const {
    Tile t;
    const PixelRect r = rect.intersected(sub);
    if (r.isEmpty() || data == nullptr)
      return t;
    t.rect = r;
    t.stride = stride;
    t.storage = storage;
    t.data = at(r.x0, r.y0);
    return t;
  }
  // The same pixels moved by whole pixels, sharing the storage.
  Tile shifted(int dx, int dy) const {
    Tile t = *this;
    t.rect = rect.translated(dx, dy);
    return t;
  }
};

// Pixels [x0, x1) of row y of src into out, transparent where src has none.
inline void copyRowOf(const Tile& src, int y, int x0, int x1, float* out) {
  if (x1 <= x0)
    return;
  const PixelRect& s = src.rect;
  if (src.isEmpty() || y < s.y0 || y >= s.y1) {
    std::memset(out, 0, sizeof(float) * 4 * static_cast<std::size_t>(x1 - x0));
    return;
  }
  const int a = std::clamp(s.x0, x0, x1), b = std::clamp(s.x1, a, x1);
  std::memset(out, 0, sizeof(float) * 4 * static_cast<std::size_t>(a - x0));
  if (b > a)
    std::memcpy(out + static_cast<std::ptrdiff_t>(a - x0) * 4, src.at(a, y),
                sizeof(float) * 4 * static_cast<std::size_t>(b - a));
  std::memset(out + static_cast<std::ptrdiff_t>(b - x0) * 4, 0, sizeof(float) * 4 * static_cast<std::size_t>(x1 - b));
}

}  // namespace vidlark::gfx
