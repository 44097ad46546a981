#pragma once

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// See channelFringesScreened().
class ChannelFringesNode final : public Node {
 public:
  ChannelFringesNode(NodeRef picture, double redShift, double blueShift, const Rect& crop);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  double redShift_, blueShift_;
};

}  // namespace vidlark::gfx::detail
