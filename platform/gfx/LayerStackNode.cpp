#include "platform/gfx/LayerStackNode.h"

#include <cstring>

#include "platform/gfx/ExactWideLoops.h"
#include "platform/gfx/LayerStack.h"
#include "platform/gfx/Sampling.h"

namespace vidlark::gfx {

Image layersOver(const Image& base, const std::vector<StackLayer>& layers, const Rect& crop) {
  std::vector<detail::NodeRef> nodes;
  std::vector<float> alphas;
  for (const StackLayer& layer : layers) {
    if (layer.picture.isEmpty())
      continue;
    nodes.push_back(layer.picture.node());
    alphas.push_back(static_cast<float>(layer.alpha));
  }
  if (nodes.empty())
    return base.cropped(crop);
  return Image(std::make_shared<detail::LayerStackNode>(base.node(), std::move(nodes), std::move(alphas), crop));
}

namespace detail {

namespace {

std::vector<NodeRef> baseThenLayers(NodeRef base, std::vector<NodeRef> layers) {
  layers.insert(layers.begin(), std::move(base));
  return layers;
}

Rect unitedExtent(const NodeRef& base, const std::vector<NodeRef>& layers, const Rect& crop) {
  Rect e = base->extent();
  for (const NodeRef& layer : layers)
    e = e.united(layer->extent());
  return e.intersected(crop);
}

}  // namespace

LayerStackNode::LayerStackNode(NodeRef base, std::vector<NodeRef> layers, std::vector<float> alphas, const Rect& crop)
    : Node(unitedExtent(base, layers, crop), baseThenLayers(base, layers)), alphas_(std::move(alphas)) {
  PixelRect d = inputs()[0]->domain();
  for (std::size_t i = 1; i < inputs().size(); ++i)
    d = d.united(inputs()[i]->domain());
  setDomain(d.intersected(PixelRect::centresInside(crop)));
}

Tile LayerStackNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const Tile& base = inputs[0];
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* row = out.row(y);
      const PixelRect under =
          base.isEmpty() ? PixelRect::none() : base.rect.intersected({region.x0, y, region.x1, y + 1});
      if (under.isEmpty()) {
        std::memset(row, 0, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
      } else {
        const std::size_t before = static_cast<std::size_t>(under.x0 - region.x0) * 4;
        const std::size_t inside = static_cast<std::size_t>(under.width()) * 4;
        std::memset(row, 0, sizeof(float) * before);
        std::memcpy(row + before, base.at(under.x0, y), sizeof(float) * inside);
        std::memset(row + before + inside, 0,
                    sizeof(float) * (static_cast<std::size_t>(region.width()) * 4 - before - inside));
      }
      // Layer by layer along the row, which stays in the cache: each pixel still takes the layers in order, with
      // the arithmetic of one source-over blend of a faded picture after another.
      for (std::size_t i = 1; i < inputs.size(); ++i) {
        const Tile& s = inputs[i];
        const PixelRect area = s.isEmpty() ? PixelRect::none() : s.rect.intersected({region.x0, y, region.x1, y + 1});
        if (area.isEmpty())
          continue;
        const float k = alphas_[i - 1];
        const float* sp = s.at(area.x0, y);
        float* d = out.at(area.x0, y);
        const int n = area.width();
        exactDispatch([=]() VIDLARK_GFX_BODY {
          for (int x = 0; x < n; ++x) {
            const F4 src = load4(sp + x * 4) * k;
            store4(d + x * 4, src + load4(d + x * 4) * (1 - src[3]));
          }
        });
      }
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
