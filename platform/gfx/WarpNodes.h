#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

using RoiFunction = std::function<Rect(const Rect& destination)>;

// A warp: every pixel of the extent shows the input, sampled bilinearly, at the point the function gives for its
// centre. The input pixels read come from the region-of-interest function.
class WarpNode final : public Node {
 public:
  using Function = std::function<Point(Point destination, std::span<const double> arguments)>;
  WarpNode(NodeRef input, const Rect& extent, Function function, RoiFunction roi, std::vector<double> arguments);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  Function function_;
  RoiFunction roi_;
  std::vector<double> arguments_;
};

// A separable warp: the source of (x, y) is (x + shiftX(y), y + shiftY(x)), each shift computed once per row or
// column. Without shiftY every row is one sideways move.
//
// A clamped input (the usual case) is not copied out to the warp's reach: the warp reads the clamp's own input and
// repeats its edge pixels itself, which gives the same samples.
class SeparableWarpNode final : public Node {
 public:
  using Shift = std::function<double(double coordinate, std::span<const double> arguments)>;
  SeparableWarpNode(NodeRef input, const Rect& extent, Shift shiftXOfY, Shift shiftYOfX, RoiFunction roi,
                    std::vector<double> arguments);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;
  bool finishesRows() const override { return true; }
  // Through a clamp, each output row reads a band of source rows that moves down with it.
  bool makesInputRows() const override { return throughClamp_; }
  // Whether the warp reads past a clamp to the clamp's input (then inputs()[0] is that input).
  bool readsThroughClamp() const { return throughClamp_; }

 private:
  Tile evaluateThroughClamp(EvalContext& ctx, const PixelRect& region, const Tile& src) const;

  bool throughClamp_;
  Shift shiftX_, shiftY_;
  RoiFunction roi_;
  std::vector<double> arguments_;
};

}  // namespace vidlark::gfx::detail
