#pragma once

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// See channelsSplitScreened(): the moves are whole pixels here.
class ChannelSplitNode final : public Node {
 public:
  ChannelSplitNode(NodeRef picture, int redShift, int blueShift, const Rect& crop);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  int redShift_, blueShift_;
};

}  // namespace vidlark::gfx::detail
