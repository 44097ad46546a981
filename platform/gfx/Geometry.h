#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vidlark::gfx {

// Picture coordinates as the image engine uses them everywhere: y grows upwards, the origin is the bottom-left
// corner, one unit per output pixel, and the pixel (i, j) has its centre at (i + 0.5, j + 0.5).

struct Point {
  double x = 0;
  double y = 0;
};

// A rectangle with a possibly fractional origin and size. Two special values: null (no area at all, the extent of
// the empty image; intersecting or cropping to it gives null) and infinite (generators and clamped images).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static Rect null() { return {kInf, kInf, 0, 0}; }
  static Rect infinite() { return {-kMax / 2, -kMax / 2, kMax, kMax}; }

  bool isNull() const { return x == kInf || y == kInf; }
  bool isInfinite() const { return width >= kMax || height >= kMax; }
  // Null, or no area.
  bool isEmpty() const { return isNull() || !(width > 0) || !(height > 0); }

  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }

  Rect intersected(const Rect& o) const {
    if (isNull() || o.isNull())
      return null();
    if (isInfinite())
      return o;
    if (o.isInfinite())
      return *this;
    const double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    const double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (x1 < x0 || y1 < y0)
      return null();
    return {x0, y0, x1 - x0, y1 - y0};
  }
  Rect united(const Rect& o) const {
    if (isEmpty())
      return o;
    if (o.isEmpty())
      return *this;
    if (isInfinite() || o.isInfinite())
      return infinite();
    const double x0 = std::min(x, o.x), y0 = std::min(y, o.y);
    const double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // Grows by dx on the left and right and dy at the bottom and top (negative values shrink), like an inset by
  // (-dx, -dy). Infinite and null stay as they are.
  Rect grownBy(double dx, double dy) const {
    if (isNull() || isInfinite())
      return *this;
    Rect r{x - dx, y - dy, width + 2 * dx, height + 2 * dy};
    if (r.width < 0 || r.height < 0)
      return null();
    return r;
  }
  Rect translated(double dx, double dy) const {
    if (isNull() || isInfinite())
      return *this;
    return {x + dx, y + dy, width, height};
  }
  bool contains(const Point& p) const {
    if (isNull())
      return false;
    if (isInfinite())
      return true;
    return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY();
  }
  bool operator==(const Rect&) const = default;

  static constexpr double kInf = std::numeric_limits<double>::infinity();
  static constexpr double kMax = std::numeric_limits<double>::max();
};

// The smallest rectangle that holds the four points (the corners of a mapped rectangle or a quad).
inline Rect boundsOf(const std::array<Point, 4>& corners) {
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// An affine transform as Core Graphics writes it: x' = a x + c y + tx, y' = b x + d y + ty.
// The builder methods follow Core Graphics too: `m.translated(...)`, `m.scaled(...)` and `m.rotated(...)` return a
// transform that applies the new step first and then m, so a chain written
//   Affine::translation(cx, cy).rotated(a).scaled(k, k).translated(-cx, -cy)
// moves a point by (-cx, -cy) first, then scales, rotates and moves it back.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine identity() { return {}; }
  static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
  }

  // This transform first, then `then`.
  Affine concatenated(const Affine& then) const {
    return {a * then.a + b * then.c,
            a * then.b + b * then.d,
            c * then.a + d * then.c,
            c * then.b + d * then.d,
            tx * then.a + ty * then.c + then.tx,
            tx * then.b + ty * then.d + then.ty};
  }
  Affine translated(double x, double y) const { return translation(x, y).concatenated(*this); }
  Affine scaled(double sx, double sy) const { return scale(sx, sy).concatenated(*this); }
  Affine rotated(double radians) const { return rotation(radians).concatenated(*this); }

  double determinant() const { return a * d - b * c; }
  bool isInvertible() const { return std::abs(determinant()) > 1e-12; }
  Affine inverted() const {
    const double det = determinant();
    if (std::abs(det) <= 1e-12)
      return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  bool isIdentity() const { return *this == Affine{}; }
  // Only a translation (no scale, rotation or shear).
  bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }

  Point map(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the mapped rectangle; null and infinite stay as they are.
  Rect mapRect(const Rect& r) const {
    if (r.isNull() || r.isInfinite())
      return r;
    return boundsOf(
        {map({r.minX(), r.minY()}), map({r.maxX(), r.minY()}), map({r.minX(), r.maxY()}), map({r.maxX(), r.maxY()})});
  }
  bool operator==(const Affine&) const = default;
};

}  // namespace vidlark::gfx
