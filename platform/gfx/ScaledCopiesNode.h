#pragma once

#include <vector>

#include "platform/gfx/Node.h"

namespace vidlark::gfx::detail {

// See scaledCopiesOver(). Inputs: the base, then the picture. Where the wide loops run and every copy is an
// enlargement (or the same size), the copies' rows are kept as channel planes; planarLoops = false keeps them
// interleaved there too (the same bytes; tests compare the two).
//
// Where the base is the picture and that is a faded picture laid source-over onto another, both kept pixels (an
// echo of an earlier frame over this one's), the inputs are those two instead, and each row of the blend is worked
// out where the copies read it rather than written out as a picture first; foldBlends = false leaves the blend to
// its own node (the same bytes; tests compare the two).
class ScaledCopiesNode final : public Node {
 public:
  ScaledCopiesNode(NodeRef base, NodeRef picture, Point centre, std::vector<double> scales, float alpha,
                   const Rect& crop, bool planarLoops = true, bool foldBlends = true);
  PixelRect inputRegion(std::size_t index, const PixelRect& region) const override;
  Tile evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const override;

 private:
  // The pixels copy i may cover: its scaled extent's pixels inside the crop.
  PixelRect copyDomain(std::size_t i) const;
  // The picture's pixels the copies over region read.
  PixelRect pictureNeed(const PixelRect& region) const;
  // Where the blend is folded in: the pixels of the picture that its own node would have worked out for region.
  PixelRect blendArea(const PixelRect& region) const;

  Rect pictureExtent_;
  PixelRect pictureDomain_;
  // Folded in: the fade of the blend's source (inputs()[1]) laid over its background (inputs()[0]).
  bool blended_ = false;
  float blendScale_ = 1;
  Point centre_;
  std::vector<double> scales_;
  float alpha_;
  PixelRect crop_;
  bool planarLoops_;
};

}  // namespace vidlark::gfx::detail
