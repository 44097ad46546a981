#pragma once

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// The extent of a picture united with its copies moved sideways by redShift and by blueShift, cut to crop.
Rect movedCopiesExtent(const Node& picture, double redShift, double blueShift, const Rect& crop);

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
