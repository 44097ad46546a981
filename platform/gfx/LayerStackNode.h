#pragma once

#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// See layersOver(). Inputs: the base, then the layers, bottom first.
class LayerStackNode final : public Node {
 public:
  LayerStackNode(NodeRef base, std::vector<NodeRef> layers, std::vector<float> alphas, const Rect& crop);
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  std::vector<float> alphas_;
};

}  // namespace vidlark::gfx::detail
