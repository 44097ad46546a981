#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gfx/Geometry.h"

namespace vidlark::gfx {

// A rectangle of whole pixels, half-open: columns x0 .. x1 - 1, rows y0 .. y1 - 1 (rows counted upwards).
// "Unbounded" stands for the pixels of an infinite extent; it is kept far from the int range so that growing it
// never overflows.
struct PixelRect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  static constexpr int kUnbounded = 1 << 28;
  static PixelRect unbounded() { return {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded}; }
  static PixelRect none() { return {}; }

  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
  std::int64_t area() const { return isEmpty() ? 0 : std::int64_t{width()} * height(); }

  PixelRect intersected(const PixelRect& o) const {
    PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    return r.isEmpty() ? none() : r;
  }
  PixelRect united(const PixelRect& o) const {
    if (isEmpty())
      return o;
    if (o.isEmpty())
      return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  PixelRect grownBy(int dx, int dy) const {
    if (isEmpty())
      return *this;
    return clampToBounds({x0 - dx, y0 - dy, x1 + dx, y1 + dy});
  }
  PixelRect translated(int dx, int dy) const {
    if (isEmpty())
      return *this;
    return clampToBounds({x0 + dx, y0 + dy, x1 + dx, y1 + dy});
  }
  bool contains(const PixelRect& o) const {
    return o.isEmpty() || (o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1);
  }
  bool operator==(const PixelRect&) const = default;

  // The pixels whose area touches r (rounded outwards). Used for what an image may cover.
  static PixelRect coveringPixels(const Rect& r) {
    if (r.isEmpty())
      return none();
    if (r.isInfinite())
      return unbounded();
    return clampToBounds({clampCoord(std::floor(r.minX())), clampCoord(std::floor(r.minY())),
                          clampCoord(std::ceil(r.maxX())), clampCoord(std::ceil(r.maxY()))});
  }
  // The pixels whose centre lies inside r. Used for crops, which cut at pixel centres.
  static PixelRect centresInside(const Rect& r) {
    if (r.isEmpty())
      return none();
    if (r.isInfinite())
      return unbounded();
    PixelRect p{clampCoord(std::ceil(r.minX() - 0.5)), clampCoord(std::ceil(r.minY() - 0.5)),
                clampCoord(std::ceil(r.maxX() - 0.5)), clampCoord(std::ceil(r.maxY() - 0.5))};
    return p.isEmpty() ? none() : clampToBounds(p);
  }
  Rect toRect() const {
    return isEmpty() ? Rect::null() : Rect{double(x0), double(y0), double(width()), double(height())};
  }

 private:
  static int clampCoord(double v) { return static_cast<int>(std::clamp(v, double(-kUnbounded), double(kUnbounded))); }
  static PixelRect clampToBounds(PixelRect r) {
    r.x0 = std::max(r.x0, -kUnbounded);
    r.y0 = std::max(r.y0, -kUnbounded);
    r.x1 = std::min(r.x1, kUnbounded);
    r.y1 = std::min(r.y1, kUnbounded);
    return r.isEmpty() ? none() : r;
  }
};

}  // namespace vidlark::gfx
