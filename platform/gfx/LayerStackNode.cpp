/*
 * Lays a stack of faded pictures over a base in one pass over the output rows. layersOver drops
 * the empty layers and builds a LayerStackNode. The node reads a layer that is a blur on a reduced
 * grid through that blur's input. In evaluate it works out those blurred cells once per region,
 * then enlarges them row by row while it lays each row, so inputs(), domains_ and blurs_ all share
 * one index: the base at 0, then the layers.
 */
#include "platform/gfx/LayerStackNode.h"

#include <cstring>

#include "platform/gfx/BlurNode.h"
#include "platform/gfx/ExactWideLoops.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/LayerStack.h"
#include "platform/gfx/Sampling.h"

namespace vidlark::gfx {

Image layersOver(const Image& base, const std::vector<StackLayer>& layers, const Rect& crop) {
  std::vector<detail::NodeRef> nodes;
  std::vector<float> alphas;
  for (const StackLayer& layer : layers) {
    // An empty picture is transparent everywhere, so it changes no pixel; it is dropped together
    // with its alpha, which keeps nodes and alphas in step.
    if (layer.picture.isEmpty())
      continue;
    nodes.push_back(layer.picture.node());
    alphas.push_back(static_cast<float>(layer.alpha));
  }
  // With no visible layer the result is just the base, cropped.
  if (nodes.empty())
    return base.cropped(crop);
  return Image(std::make_shared<detail::LayerStackNode>(base.node(), std::move(nodes), std::move(alphas), crop));
}

namespace detail {

namespace {

// The blur on a reduced grid that a layer is behind its crops, or nullptr.
const BlurNode* reducedBlurOf(const NodeRef& layer) {
  const auto* blur = dynamic_cast<const BlurNode*>(behindCrops(layer.get()));
  // Only a blur whose reduction is above 1 is taken apart; any other layer is read as an ordinary
  // picture.
  return blur != nullptr && blur->reduction() > 1 ? blur : nullptr;
}

// The base, then each layer, or the input of the reduced blur it is.
std::vector<NodeRef> baseThenLayers(NodeRef base, std::vector<NodeRef> layers) {
  for (NodeRef& layer : layers) {
    if (const BlurNode* blur = reducedBlurOf(layer))
      layer = blur->inputs()[0];
  }
  // The base goes first, so input i + 1 is layer i; evaluate relies on this when it reads
  // alphas_[i - 1].
  layers.insert(layers.begin(), std::move(base));
  return layers;
}

Rect unitedExtent(const NodeRef& base, const std::vector<NodeRef>& layers, const Rect& crop) {
  Rect e = base->extent();
  for (const NodeRef& layer : layers)
    e = e.united(layer->extent());
  // The layers here are the ones given, not the blurs' inputs, so the extent includes what each
  // blur has grown by.
  return e.intersected(crop);
}

}  // namespace

// The Node base is built from copies of base and layers before layers_ takes them by move, since a
// base class is always initialised before members.
LayerStackNode::LayerStackNode(NodeRef base, std::vector<NodeRef> layers, std::vector<float> alphas, const Rect& crop)
    : Node(unitedExtent(base, layers, crop), baseThenLayers(base, layers)),
      alphas_(std::move(alphas)),
      layers_(std::move(layers)) {
  // Entry 0 stands for the base, which is never read as a blur, so domains_ and blurs_ line up
  // with inputs().
  domains_.push_back(inputs()[0]->domain());
  blurs_.push_back(nullptr);
  for (const NodeRef& layer : layers_) {
    domains_.push_back(layer->domain());
    blurs_.push_back(reducedBlurOf(layer));
  }
  PixelRect d;
  for (const PixelRect& layer : domains_)
    d = d.united(layer);
  // The domain is every input's domain united, then cut to the pixels whose centres lie inside
  // crop.
  setDomain(d.intersected(PixelRect::centresInside(crop)));
}

PixelRect LayerStackNode::inputRegion(std::size_t index, const PixelRect& region) const {
  // A plain input is needed only over the region itself. For a reduced blur, the blur is asked
  // what its own input needs for the part of the region inside the layer's domain, and nothing
  // when that part is empty.
  if (blurs_[index] == nullptr)
    return region;
  const PixelRect area = region.intersected(domains_[index]);
  return area.isEmpty() ? PixelRect::none() : blurs_[index]->inputRegion(0, area);
}

Tile LayerStackNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const Tile& base = inputs[0];
  // The blurred layers' cells, worked out before the rows are laid.
  struct Blurred {
    PixelRect area;
    Tile cells;
    BlurNode::Enlargement enlarged;
  };
  // Indexed like inputs; entry 0 and the entries of unblurred layers stay unused.
  std::vector<Blurred> blurred(inputs.size());
  // widest sizes the scratch rows, so it must cover both each blurred area and its enlarged cells.
  int widest = 0;
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (blurs_[i] == nullptr)
      continue;
    Blurred& b = blurred[i];
    b.area = region.intersected(domains_[i]);
    if (b.area.isEmpty())
      continue;
    b.cells = blurs_[i]->reducedBlur(ctx, b.area, inputs[i]);
    // A blur that gives no cells is treated as covering nothing, so the row loop skips it.
    if (b.cells.isEmpty()) {
      b.area = PixelRect::none();
      continue;
    }
    b.enlarged = blurs_[i]->enlargement(b.area);
    widest = std::max({widest, b.area.width(), b.enlarged.cells.width()});
  }
  ctx.parallelRows(region, [&](int y0, int y1) {
    // The scratch rows belong to each band, so rows worked in parallel never share them.
    std::vector<float> enlargedRow(static_cast<std::size_t>(widest) * 4), mixed(enlargedRow.size());
    for (int y = y0; y < y1; ++y) {
      float* row = out.row(y);
      // Each row starts as the base where the base covers it, and transparent on either side.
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
        const float* sp = nullptr;
        PixelRect area;
        if (blurs_[i] != nullptr) {
          const Blurred& b = blurred[i];
          area = b.area.intersected({region.x0, y, region.x1, y + 1});
          if (area.isEmpty())
            continue;
          b.enlarged.row(b.cells, y, mixed.data(), enlargedRow.data());
          // The enlarged row begins at b.area.x0, so this offset finds area.x0; for example,
          // b.area.x0 = 10 and area.x0 = 12 skip 8 floats.
          sp = enlargedRow.data() + static_cast<std::ptrdiff_t>(area.x0 - b.area.x0) * 4;
        } else {
          const Tile& s = inputs[i];
          area = s.isEmpty() ? PixelRect::none() : s.rect.intersected({region.x0, y, region.x1, y + 1});
          if (area.isEmpty())
            continue;
          sp = s.at(area.x0, y);
        }
        // alphas_ holds one entry per layer, while inputs holds one more for the base, hence i -
        // 1.
        const float k = alphas_[i - 1];
        float* d = out.at(area.x0, y);
        const int n = area.width();
        exactDispatch([=]() VIDLARK_GFX_BODY {
          for (int x = 0; x < n; ++x) {
            // Premultiplied source-over of a faded pixel: dst = src·k + dst·(1 − a·k). For
            // example, alpha 1 and k = 0.5 over an opaque pixel keep half of what lay below.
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
