#pragma once

#include "platform/gfx/Color.h"
#include "platform/gfx/Node.h"

// Infinite generator images.
namespace vidlark::gfx::detail {

// CIRandomGenerator: every pixel (i, j) holds four independent values in [0, 1) (alpha included), a fixed hash of
// the pixel position, so the pattern is the same in every frame.
class RandomNode final : public Node {
 public:
  RandomNode() : Node(Rect::infinite(), {}) {}
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  static Pixel valueAt(int i, int j);
};

// CILinearGradient: t = the projection of the pixel centre onto point0 -> point1, clamped to 0...1; the colour is
// the straight mix of colour0 and colour1 (linear light), premultiplied. When the gradient runs along an axis and the
// colour past one end is fully transparent, the picture ends there and so does its domain.
class LinearGradientNode final : public Node {
 public:
  LinearGradientNode(Point p0, Point p1, Pixel straight0, Pixel straight1);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  // The premultiplied pixels x0 ... x0 + n - 1 of row y into p (the pixels evaluate() gives).
  void fillRow(float* p, int x0, int y, int n) const;
  // Whether every row is one colour.
  bool constantAlongRows() const { return p1_.x == p0_.x; }

 private:
  Point p0_, p1_;
  Pixel c0_, c1_;
};

// CIRadialGradient: t = (distance from the centre - radius0) / (radius1 - radius0), clamped; colours as above.
// When the outer colour is fully transparent, the picture ends at the larger radius and so does its domain.
class RadialGradientNode final : public Node {
 public:
  RadialGradientNode(Point center, double r0, double r1, Pixel straight0, Pixel straight1);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  // The premultiplied pixels x0 ... x0 + n - 1 of row y into p.
  void fillRow(float* p, int x0, int y, int n) const;
  // The same pixels screened (or laid source-over) onto the n pixels at d, as the blends' own formulas do it, in
  // one loop; where the gradient is transparent (past its outer radius when that colour is clear) d is left as it
  // is, which is what either blend gives there.
  void blendRow(float* d, int x0, int y, int n, bool over) const;

 private:
  Point c_;
  double r0_, r1_;
  Pixel c0_, c1_;
};

}  // namespace vidlark::gfx::detail
