#pragma once

#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

class BlurNode;

// See layersOver(). Inputs: the base, then the layers, bottom first. A layer that is a blur on a reduced grid
// (behind crops) is read as the blur's own input instead: the stack works out the blurred cells and enlarges each
// row as it lays it, so the enlarged picture is never written out and read back.
class LayerStackNode final : public Node {
 public:
  LayerStackNode(NodeRef base, std::vector<NodeRef> layers, std::vector<float> alphas, const Rect& crop);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  std::vector<float> alphas_;
  // For each input (the base first): the pixels it may cover as a layer, and the blur it stands for, or nullptr.
  std::vector<PixelRect> domains_;
  std::vector<const BlurNode*> blurs_;
  std::vector<NodeRef> layers_;  // the layers as given, which keep those blurs alive
};

}  // namespace vidlark::gfx::detail
