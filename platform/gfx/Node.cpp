#include "platform/gfx/Node.h"

#include <algorithm>
#include <cstring>

namespace vidlark::gfx::detail {

Tile EvalContext::allocate(const PixelRect& rect) {
  Tile t;
  if (rect.isEmpty())
    return t;
  t.rect = rect;
  t.stride = static_cast<std::ptrdiff_t>(rect.width()) * 4;
  t.storage = buffers_.acquire(static_cast<std::size_t>(t.stride) * static_cast<std::size_t>(rect.height()));
  t.data = t.storage.get();
  return t;
}

Tile EvalContext::allocateCleared(const PixelRect& rect) {
  Tile t = allocate(rect);
  if (t.isEmpty())
    return t;
  parallelRows(rect, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      std::memset(t.row(y), 0, sizeof(float) * static_cast<std::size_t>(t.stride));
  });
  return t;
}

Tile EvalContext::copyOf(const Tile& src, const PixelRect& rect) {
  Tile t = allocate(rect);
  if (t.isEmpty())
    return t;
  const PixelRect overlap = src.isEmpty() ? PixelRect::none() : src.rect.intersected(rect);
  parallelRows(rect, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* out = t.row(y);
      if (overlap.isEmpty() || y < overlap.y0 || y >= overlap.y1) {
        std::memset(out, 0, sizeof(float) * 4 * static_cast<std::size_t>(rect.width()));
        continue;
      }
      const std::size_t before = static_cast<std::size_t>(overlap.x0 - rect.x0) * 4;
      const std::size_t inside = static_cast<std::size_t>(overlap.width()) * 4;
      const std::size_t after = static_cast<std::size_t>(rect.x1 - overlap.x1) * 4;
      std::memset(out, 0, sizeof(float) * before);
      std::memcpy(out + before, src.at(overlap.x0, y), sizeof(float) * inside);
      std::memset(out + before + inside, 0, sizeof(float) * after);
    }
  });
  return t;
}

void EvalContext::parallelRows(const PixelRect& rect, const std::function<void(int, int)>& body, int minBand) {
  if (rect.isEmpty())
    return;
  const int y0 = rect.y0;
  pool_.parallelFor(
      rect.height(), [&](int begin, int end) { body(y0 + begin, y0 + end); }, minBand);
}

Node::Node(Rect extent, std::vector<NodeRef> inputs)
    : extent_(extent), domain_(PixelRect::coveringPixels(extent)), inputs_(std::move(inputs)) {}

Node::~Node() = default;

PixelRect Node::inputRegion(std::size_t, const PixelRect& region) const {
  return region;
}

void Node::applyRow(float*, int, int, int) const {}

Tile PointNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  return runPointStages(ctx, {this}, std::move(inputs[0]), region);
}

Tile runPointStages(EvalContext& ctx, const std::vector<const Node*>& stages, Tile source, const PixelRect& region) {
  std::vector<const Node*> work;
  for (const Node* s : stages) {
    if (!s->isIdentityStage())
      work.push_back(s);
  }
  if (work.empty() || region.isEmpty())
    return source.view(region);
  // Colour filters may turn transparent pixels into colour (a bias, an inverted ramp), but Core Image leaves
  // everything outside the input's extent transparent, so only the input's own pixels are worked on.
  const PixelRect area = source.isEmpty() ? PixelRect::none() : source.rect.intersected(region);
  if (area.isEmpty())
    return {};
  ctx.countPixels(area.area());
  Tile out;
  const bool inPlace = source.isUnique() && source.rect == area;
  if (inPlace) {
    out = std::move(source);
  } else {
    out = ctx.allocate(area);
  }
  constexpr int kChunk = 256;  // pixels per step, so that a chain runs on data that stays in the first-level cache
  ctx.parallelRows(area, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* dst = out.row(y);
      if (!inPlace)
        std::memcpy(dst, source.at(area.x0, y), sizeof(float) * 4 * static_cast<std::size_t>(area.width()));
      for (int x = area.x0; x < area.x1; x += kChunk) {
        const int n = std::min(kChunk, area.x1 - x);
        float* p = dst + static_cast<std::ptrdiff_t>(x - area.x0) * 4;
        for (const Node* s : work)
          s->applyRow(p, x, y, n);
      }
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
