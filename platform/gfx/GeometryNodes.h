#pragma once

#include <array>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// A crop: nothing is computed, the domain narrows to the pixels whose centre lies inside the rectangle.
class CropNode final : public PointNode {
 public:
  CropNode(NodeRef input, const Rect& rect);
  bool isIdentityStage() const override { return true; }
  const Rect& rect() const { return rect_; }

 private:
  Rect rect_;
};

// The node that n is behind any crops (n itself when it is no crop).
const Node* behindCrops(const Node* n);

// Infinite; every pixel shows the nearest pixel of the input's domain.
class ClampNode final : public Node {
 public:
  explicit ClampNode(NodeRef input);
  // The pixels of an input with `domain` that the clamp reads for `region`: the nearest ones.
  static PixelRect readFor(const PixelRect& domain, const PixelRect& region);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
};

// Infinite; row y shows row y0 + (y - y0) mod h of the input's domain (rows y0 ... y0 + h - 1), columns as the
// input's domain.
class RowTileNode final : public Node {
 public:
  explicit RowTileNode(NodeRef input);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  // The input row that row y shows.
  int sourceRow(int y) const;
};

// The input mapped by an affine transform with bilinear sampling. Whole-pixel moves share the input's pixels;
// scales without rotation use a separable loop.
class AffineNode final : public Node {
 public:
  AffineNode(NodeRef input, const Affine& transform);
  const Affine& transform() const { return transform_; }
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  // The whole-pixel move when the transform is one, else false.
  bool wholePixelShift(int* dx, int* dy) const { return wholePixelMove(transform_, dx, dy); }
  static bool wholePixelMove(const Affine& transform, int* dx, int* dy);
  // Resampled rows are finished as they are written (a whole-pixel move shares its input's pixels instead).
  bool finishesRows() const override;
  // Whether the map turns or shears (each output row then reads a slanted line of its input).
  bool slants() const { return inverse_.b != 0 || inverse_.c != 0; }
  // Pixels x0 ... x0 + n - 1 of row y of a slanting map into dst, as evaluate() writes them, from src: the input's
  // tile over inputRegion() of at least those pixels (not empty).
  void sampleRow(const Tile& src, int y, int x0, int n, float* dst) const;

 private:
  Affine transform_;
  Affine inverse_;
};

// A 3 x 3 projective map (row-major, last element 1 after normalisation).
struct Homography {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Point map(const Point& p) const;
  Homography inverted() const;
  // The map of the rectangle's corners to four points (bottom-left, bottom-right, top-right, top-left).
  static Homography rectToQuad(const Rect& r, const std::array<Point, 4>& quad);
};

// The input drawn into a quadrilateral (CIPerspectiveTransform); transparent outside it.
class PerspectiveNode final : public Node {
 public:
  PerspectiveNode(NodeRef input, const std::array<Point, 4>& quad);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  // Where the input's corners go (bottom-left, bottom-right, top-right, top-left).
  const std::array<Point, 4>& quad() const { return quad_; }

 private:
  std::array<Point, 4> quad_;
  Homography forward_;
  Homography inverse_;
};

}  // namespace vidlark::gfx::detail
