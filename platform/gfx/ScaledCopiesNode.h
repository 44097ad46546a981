#pragma once

#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// See scaledCopiesOver(). Inputs: the base, then the picture. Where the wide loops run and every copy is an
// enlargement (or the same size), the copies' rows are kept as channel planes; planarLoops = false keeps them
// interleaved there too (the same bytes; tests compare the two).
class ScaledCopiesNode final : public Node {
 public:
  ScaledCopiesNode(NodeRef base, NodeRef picture, Point centre, std::vector<double> scales, float alpha,
                   const Rect& crop, bool planarLoops = true);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  // The pixels copy i may cover: its scaled extent's pixels inside the crop.
  PixelRect copyDomain(std::size_t i) const;

  Point centre_;
  std::vector<double> scales_;
  float alpha_;
  PixelRect crop_;
  bool planarLoops_;
};

}  // namespace vidlark::gfx::detail
