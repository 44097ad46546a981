#include "platform/gfx/CompositeNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

#include "platform/gfx/ColorNodes.h"
#include "platform/gfx/ExactWideLoops.h"
#include "platform/gfx/GeneratorNodes.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"
#include "platform/gfx/SourceNodes.h"

// The two-pixel vectors of the blend loops stay inside always-inlined helpers and the loops themselves; no call
// passes one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx::detail {

namespace {

// Whether the background may be changed in place as the result over region: nobody else sees it and it covers
// region exactly.
bool writableInPlace(const Tile& background, const PixelRect& region) {
  return !background.isEmpty() && background.isUnique() && background.rect == region;
}

// The background's pixels over region as a tile that may be changed: the background itself where
// writableInPlace(), else a copy.
Tile writableCopy(EvalContext& ctx, Tile background, const PixelRect& region) {
  if (writableInPlace(background, region))
    return background;
  return ctx.copyOf(background, region);
}

// A blend that paints only `area` of region onto its background, worked out as a pass of its own:
// painter.applyRow() on the background's rows there, every row finished when rows are to be.
Tile paintedOnto(EvalContext& ctx, const Node& painter, Tile background, const PixelRect& region,
                 const PixelRect& area) {
  ctx.countPixels(region.area());
  Tile out = writableCopy(ctx, std::move(background), region);
  ctx.parallelRows(ctx.finishingRows() ? out.rect : area, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      if (!area.isEmpty() && y >= area.y0 && y < area.y1)
        painter.applyRow(out.at(area.x0, y), area.x0, y, area.width());
      ctx.finishRow(out.row(y), out.rect.x0, y, out.rect.width());
    }
  });
  return out;
}

float luma(const float* p) {
  return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
}

}  // namespace

namespace {

// The fade that a blend may apply itself, and the picture it fades.
const ColorMatrixNode* asFade(const NodeRef& node, BlendNode::Mode mode) {
  if (mode == BlendNode::Mode::multiply)
    return nullptr;
  const auto* matrix = dynamic_cast<const ColorMatrixNode*>(node.get());
  if (matrix == nullptr || !matrix->alphaScale())
    return nullptr;
  // Only a fade of a picture that is worked out as a tile anyway (not the end of a colour chain, into which the
  // fade fuses for nothing): then reading it through saves a pass and multiplies the same values.
  const Node* below = matrix->inputs()[0].get();
  while (below->isIdentityStage())
    below = below->inputs()[0].get();
  return below->isPointStage() ? nullptr : matrix;
}

NodeRef readThroughFade(const NodeRef& node, BlendNode::Mode mode) {
  const ColorMatrixNode* fade = asFade(node, mode);
  return fade ? fade->inputs()[0] : node;
}

}  // namespace

BlendNode::BlendNode(NodeRef source, NodeRef background, Mode mode)
    : Node(mode == Mode::multiply ? source->extent().intersected(background->extent())
                                  : source->extent().united(background->extent()),
           {readThroughFade(source, mode), background}),
      mode_(mode),
      sourceScale_(asFade(source, mode) ? *asFade(source, mode)->alphaScale() : 1.0f) {
  if (mode == Mode::multiply) {
    setDomain(inputs()[0]->domain().intersected(inputs()[1]->domain()));
  } else {
    setDomain(inputs()[0]->domain().united(inputs()[1]->domain()));
  }
}

namespace {

// n pixels of source (times k) laid over or screened onto under, into o (which may be either of them), two pixels
// a step in the wide copy. Unfused: every multiply and add rounded on its own as the baseline copy rounds them (for
// blends that stand in for passes the baseline worked out); fused: as the wide copy contracts them.
template <bool Unfused>
void blendRun(float* o, const float* source, const float* under, int n, float k, bool over) {
  auto body = [=]() VIDLARK_GFX_BODY {
    if (over) {
      int i = 0;
      for (; i + 2 <= n; i += 2) {
        const F8 src = load8(source + i * 4) * k;
        store8(o + i * 4, src + load8(under + i * 4) * (1 - alphaLanes(src)));
      }
      for (; i < n; ++i) {
        const F4 src = load4(source + i * 4) * k;
        store4(o + i * 4, src + load4(under + i * 4) * (1 - src[3]));
      }
    } else {
      for (int i = 0; i < n * 4; ++i) {
        const float v = source[i] * k;
        o[i] = v + under[i] - v * under[i];
      }
    }
  };
  if constexpr (Unfused)
    exactDispatch(body);
  else
    simdDispatch(body);
}

void blendRunUnfused(float* o, const float* source, const float* under, int n, float k, bool over) {
  blendRun<true>(o, source, under, n, k, over);
}

}  // namespace

void blendRowOver(float* o, const float* source, const float* under, int n, float k) {
  blendRun<false>(o, source, under, n, k, true);
}

Tile BlendNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& s = inputs[0];
  ctx.countPixels(region.area());
  if (mode_ == Mode::multiply) {
    if (s.isEmpty() || inputs[1].isEmpty())
      return {};
    Tile out = writableCopy(ctx, std::move(inputs[1]), region);
    const bool whole = s.rect.contains(region);
    ctx.parallelRows(region, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        float* d = out.row(y);
        if (whole) {
          // The source covers the region: its row read as it lies, every channel one product.
          const float* sp = s.at(region.x0, y);
          const int n = region.width() * 4;
          simdDispatch([=]() VIDLARK_GFX_BODY {
            for (int i = 0; i < n; ++i)
              d[i] *= sp[i];
          });
        } else {
          for (int x = region.x0; x < region.x1; ++x)
            store4(d + (x - region.x0) * 4, load4(d + (x - region.x0) * 4) * pixelAt(s, x, y));
        }
        ctx.finishRow(d, region.x0, y, region.width());
      }
    });
    return out;
  }
  const bool over = mode_ == Mode::sourceOver;
  const float k = sourceScale_;
  // A background that others still read (a kept picture) would be copied first; a source of its own that covers
  // the region takes the result instead, row by row from both.
  const Tile& b = inputs[1];
  if (!b.isEmpty() && !b.isUnique() && s.isUnique() && s.rect == region && b.rect.contains(region)) {
    Tile out = std::move(inputs[0]);
    ctx.parallelRows(region, [&](int y0, int y1) {
      RowTarget target(ctx, out);
      for (int y = y0; y < y1; ++y) {
        float* d = target.row(y);
        blendRunUnfused(d, out.row(y), b.at(region.x0, y), region.width(), k, over);
        ctx.finishRow(d, region.x0, y, region.width());
      }
    });
    return out;
  }
  const PixelRect area = s.isEmpty() ? PixelRect::none() : s.rect.intersected(region);
  if (!b.isEmpty() && !b.isUnique() && b.rect.contains(region) && !area.isEmpty()) {
    // Neither may be written: the result goes to new pixels, read from both in one pass rather than a copy of the
    // background blended over afterwards.
    Tile out = ctx.allocate(region);
    ctx.parallelRows(region, [&](int y0, int y1) {
      RowTarget target(ctx, out);
      for (int y = y0; y < y1; ++y) {
        float* d = target.row(y);
        const float* bp = b.at(region.x0, y);
        if (y < area.y0 || y >= area.y1) {
          std::memcpy(d, bp, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
        } else {
          const std::size_t before = static_cast<std::size_t>(area.x0 - region.x0) * 4;
          const std::size_t inside = static_cast<std::size_t>(area.width()) * 4;
          std::memcpy(d, bp, sizeof(float) * before);
          std::memcpy(d + before + inside, bp + before + inside,
                      sizeof(float) * (static_cast<std::size_t>(region.width()) * 4 - before - inside));
          blendRun<false>(d + before, s.at(area.x0, y), bp + before, area.width(), k, over);
        }
        ctx.finishRow(d, region.x0, y, region.width());
      }
    });
    return out;
  }
  if (ctx.rowsOnlySunk() && !writableInPlace(b, region)) {
    // A background that may not be written: each of its rows copied into the band's buffer and finished there,
    // rather than the whole background copied out first.
    Tile out = ctx.allocate(region);
    ctx.parallelRows(region, [&](int y0, int y1) {
      RowTarget target(ctx, out);
      for (int y = y0; y < y1; ++y) {
        float* d = target.row(y);
        copyRowOf(b, y, region.x0, region.x1, d);
        if (!area.isEmpty() && y >= area.y0 && y < area.y1) {
          float* at = d + static_cast<std::ptrdiff_t>(area.x0 - region.x0) * 4;
          blendRunUnfused(at, s.at(area.x0, y), at, area.width(), k, over);
        }
        ctx.finishRow(d, region.x0, y, region.width());
      }
    });
    return out;
  }
  Tile out = writableCopy(ctx, std::move(inputs[1]), region);
  // Every row of the result is finished when rows are to be, the source's own once it is on them.
  ctx.parallelRows(ctx.finishingRows() ? out.rect : area, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      if (!area.isEmpty() && y >= area.y0 && y < area.y1)
        blendRunUnfused(out.at(area.x0, y), s.at(area.x0, y), out.at(area.x0, y), area.width(), k, over);
      ctx.finishRow(out.row(y), out.rect.x0, y, out.rect.width());
    }
  });
  return out;
}

GradientBlendNode::GradientBlendNode(std::shared_ptr<const RadialGradientNode> gradient, const Rect& extent,
                                     const PixelRect& domain, NodeRef background, BlendNode::Mode mode)
    : Node(extent.united(background->extent()), {background}),
      gradient_(std::move(gradient)),
      gradientDomain_(domain),
      over_(mode == BlendNode::Mode::sourceOver),
      pointStage_(inputs()[0]->domain().contains(domain)) {
  setDomain(domain.united(inputs()[0]->domain()));
}

const Node* LayerBlendNode::layerOf(const NodeRef& source) {
  const Node* n = behindCrops(source.get());
  return dynamic_cast<const PixelsNode*>(n) != nullptr || dynamic_cast<const Bgra8SourceNode*>(n) != nullptr ? n
                                                                                                             : nullptr;
}

LayerBlendNode::LayerBlendNode(NodeRef layer, NodeRef background, BlendNode::Mode mode)
    : Node(layer->extent().united(background->extent()), {background}),
      layer_(std::move(layer)),
      layerDomain_(layer_->domain()),
      pixels_(dynamic_cast<const PixelsNode*>(layerOf(layer_))),
      rows_(dynamic_cast<const Bgra8SourceNode*>(layerOf(layer_))),
      over_(mode == BlendNode::Mode::sourceOver),
      pointStage_(inputs()[0]->domain().contains(layerDomain_)) {
  // The kept pixels hold the layer's whole domain (crops only narrow it).
  if (pixels_ != nullptr)
    layerDomain_ = layerDomain_.intersected(pixels_->pixels().rect);
  setDomain(layerDomain_.united(inputs()[0]->domain()));
}

void LayerBlendNode::applyRow(float* pixels, int x, int y, int n) const {
  if (y < layerDomain_.y0 || y >= layerDomain_.y1)
    return;
  const int a = std::max(x, layerDomain_.x0), b = std::min(x + n, layerDomain_.x1);
  if (b <= a)
    return;
  float* at = pixels + static_cast<std::ptrdiff_t>(a - x) * 4;
  if (pixels_ != nullptr) {
    blendRun<false>(at, pixels_->pixels().at(a, y), at, b - a, 1.0f, over_);
    return;
  }
  // 8-bit rows decoded a stretch at a time on the stack (this runs for every row of the layer, every frame).
  constexpr int kStretch = 256;
  alignas(32) float decoded[kStretch * 4];
  for (int from = a; from < b; from += kStretch) {
    const int m = std::min(kStretch, b - from);
    rows_->decodeRow(y, from, m, decoded);
    blendRun<false>(at + static_cast<std::ptrdiff_t>(from - a) * 4, decoded,
                    at + static_cast<std::ptrdiff_t>(from - a) * 4, m, 1.0f, over_);
  }
}

Tile LayerBlendNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  return paintedOnto(ctx, *this, std::move(inputs[0]), region, layerDomain_.intersected(region));
}

void GradientBlendNode::applyRow(float* pixels, int x, int y, int n) const {
  if (y < gradientDomain_.y0 || y >= gradientDomain_.y1)
    return;
  const int a = std::max(x, gradientDomain_.x0), b = std::min(x + n, gradientDomain_.x1);
  if (b > a)
    gradient_->blendRow(pixels + static_cast<std::ptrdiff_t>(a - x) * 4, a, y, b - a, over_);
}

Tile GradientBlendNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  return paintedOnto(ctx, *this, std::move(inputs[0]), region, gradientDomain_.intersected(region));
}

NodeRef makeBlend(const NodeRef& source, const NodeRef& background, BlendNode::Mode mode) {
  if (mode != BlendNode::Mode::multiply) {
    // A gradient-masked picture over nothing.
    if (auto masked = std::dynamic_pointer_cast<const BlendWithMaskNode>(source);
        masked != nullptr && masked->gradientMask() != nullptr && masked->inputs()[1]->domain().isEmpty()) {
      return std::make_shared<MaskedSourceBlendNode>(std::move(masked), background, mode);
    }
    // A gradient behind crops only.
    const auto* gradient = dynamic_cast<const RadialGradientNode*>(behindCrops(source.get()));
    const PixelRect d = source->domain();
    if (gradient != nullptr && !d.isEmpty()) {
      // The gradient node stays alive through the recipe it came from.
      std::shared_ptr<const RadialGradientNode> kept(source, gradient);
      return std::make_shared<GradientBlendNode>(std::move(kept), source->extent(), d, background, mode);
    }
    if (LayerBlendNode::layerOf(source) != nullptr && !d.isEmpty())
      return std::make_shared<LayerBlendNode>(source, background, mode);
  }
  return std::make_shared<BlendNode>(source, background, mode);
}

namespace {

PixelRect rowsBelow(int split) {
  return {-PixelRect::kUnbounded, -PixelRect::kUnbounded, PixelRect::kUnbounded, split};
}
PixelRect rowsFrom(int split) {
  return {-PixelRect::kUnbounded, split, PixelRect::kUnbounded, PixelRect::kUnbounded};
}

}  // namespace

RowBandsNode::RowBandsNode(NodeRef lower, NodeRef upper, int split)
    : Node(lower->extent()
               .intersected(rowsBelow(split).toRect())
               .united(upper->extent().intersected(rowsFrom(split).toRect())),
           {lower, upper}),
      split_(split) {
  setDomain(
      inputs()[0]->domain().intersected(rowsBelow(split)).united(inputs()[1]->domain().intersected(rowsFrom(split))));
}

PixelRect RowBandsNode::inputRegion(std::size_t index, const PixelRect& region) const {
  return region.intersected(index == 0 ? rowsBelow(split_) : rowsFrom(split_));
}

Tile RowBandsNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  ctx.countPixels(region.area());
  Tile out = ctx.allocateCleared(region);
  for (std::size_t i = 0; i < 2; ++i) {
    const Tile& band = inputs[i];
    const PixelRect area = band.isEmpty() ? PixelRect::none() : band.rect.intersected(inputRegion(i, region));
    ctx.parallelRows(area, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        std::memcpy(out.at(area.x0, y), band.at(area.x0, y),
                    sizeof(float) * 4 * static_cast<std::size_t>(area.width()));
    });
  }
  return out;
}

std::optional<GradientMask> GradientMask::of(const Node& node) {
  auto factor = [&](const Node* n) -> std::optional<Factor> {
    n = behindCrops(n);
    Factor f{dynamic_cast<const LinearGradientNode*>(n), dynamic_cast<const RadialGradientNode*>(n)};
    if (f.linear == nullptr && f.radial == nullptr)
      return std::nullopt;
    return f;
  };
  const Node* top = behindCrops(&node);
  if (const auto* product = dynamic_cast<const BlendNode*>(top);
      product != nullptr && product->mode() == BlendNode::Mode::multiply) {
    // The product's pixels are the background's times the source's.
    const auto background = factor(product->inputs()[1].get());
    const auto source = factor(product->inputs()[0].get());
    if (!background || !source)
      return std::nullopt;
    GradientMask mask;
    mask.first_ = *background;
    mask.second_ = *source;
    return mask;
  }
  const auto single = factor(top);
  if (!single)
    return std::nullopt;
  GradientMask mask;
  mask.first_ = *single;
  return mask;
}

void GradientMask::Factor::fillRow(float* p, int x0, int y, int n) const {
  if (linear != nullptr)
    linear->fillRow(p, x0, y, n);
  else
    radial->fillRow(p, x0, y, n);
}

bool GradientMask::constantAlongRows() const {
  auto constant = [](const Factor& f) { return f.linear != nullptr && f.linear->constantAlongRows(); };
  return constant(first_) && (!second_ || constant(*second_));
}

void GradientMask::fillRow(float* p, float* scratch, int x0, int y, int n) const {
  first_.fillRow(p, x0, y, n);
  if (!second_)
    return;
  second_->fillRow(scratch, x0, y, n);
  const int m = n * 4;
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < m; ++i)
      p[i] *= scratch[i];
  });
}

BlendWithMaskNode::BlendWithMaskNode(NodeRef source, NodeRef background, NodeRef mask)
    : Node(background->extent().united(source->extent().intersected(mask->extent())), {source, background, mask}),
      gradientMask_(GradientMask::of(*inputs()[2])) {
  setDomain(inputs()[1]->domain().united(inputs()[0]->domain().intersected(inputs()[2]->domain())));
}

PixelRect BlendWithMaskNode::inputRegion(std::size_t index, const PixelRect& region) const {
  // A gradient mask is never worked out as a picture.
  return index == 2 && gradientMask_ ? PixelRect::none() : region;
}

Tile BlendWithMaskNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& s = inputs[0];
  const Tile& m = inputs[2];
  ctx.countPixels(region.area());
  const PixelRect area = gradientMask_ ? region.intersected(this->inputs()[2]->domain())
                         : m.isEmpty() ? PixelRect::none()
                                       : m.rect.intersected(region);
  // The mask's pixels of row y from area.x0: read from its tile, or worked out into rowMask.
  const GradientMask* gradient = gradientMask_ ? &*gradientMask_ : nullptr;
  auto maskRow = [&](int y, std::vector<float>& rowMask) -> const float* {
    if (gradient == nullptr)
      return m.at(area.x0, y);
    const auto n = static_cast<std::size_t>(area.width());
    if (rowMask.empty())
      rowMask.resize(8 * n);
    gradient->fillRow(rowMask.data(), rowMask.data() + 4 * n, area.x0, y, area.width());
    return rowMask.data();
  };
  if (inputs[1].isEmpty()) {
    // No background: the result is clear wherever the source or the mask is, so only where both are is anything
    // written, and nothing is cleared first. The formula is still b + (s - b) k, with b = 0.
    const PixelRect both = s.isEmpty() ? PixelRect::none() : s.rect.intersected(area);
    if (both.isEmpty())
      return {};
    Tile out = ctx.allocate(both);
    ctx.parallelRows(both, [&](int y0, int y1) {
      std::vector<float> rowMask;
      for (int y = y0; y < y1; ++y) {
        const float* mp = maskRow(y, rowMask) + static_cast<std::ptrdiff_t>(both.x0 - area.x0) * 4;
        const float* sp = s.at(both.x0, y);
        float* d = out.row(y);
        for (int i = 0; i < both.width(); ++i, mp += 4, sp += 4, d += 4) {
          const float k = std::clamp(luma(mp), 0.0f, 1.0f);
          const F4 b = splat(0);
          store4(d, b + (load4(sp) - b) * k);
        }
      }
    });
    return out;
  }
  Tile out = writableCopy(ctx, std::move(inputs[1]), region);
  const bool whole = !s.isEmpty() && s.rect.contains(area);
  ctx.parallelRows(area, [&](int y0, int y1) {
    std::vector<float> rowMask;
    for (int y = y0; y < y1; ++y) {
      const float* mp = maskRow(y, rowMask);
      float* d = out.at(area.x0, y);
      if (whole) {
        // The source covers the masked pixels: read along its row rather than looking each pixel up.
        const float* sp = s.at(area.x0, y);
        for (int i = 0; i < area.width(); ++i, mp += 4, sp += 4, d += 4) {
          const float k = std::clamp(luma(mp), 0.0f, 1.0f);
          const F4 b = load4(d);
          store4(d, b + (load4(sp) - b) * k);
        }
        continue;
      }
      for (int x = area.x0; x < area.x1; ++x, mp += 4, d += 4) {
        const float k = std::clamp(luma(mp), 0.0f, 1.0f);
        const F4 b = load4(d);
        store4(d, b + (pixelAt(s, x, y) - b) * k);
      }
    }
  });
  return out;
}

BloomCombineNode::BloomCombineNode(NodeRef input, NodeRef blurred, float intensity)
    : Node(input->extent().united(blurred->extent()), {input, blurred}), intensity_(intensity) {}

namespace {

// Two-pixel vectors stay inside the always-inlined loop below; no call passes one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
constexpr I8 kAlphaLanes8 = {0, 0, 0, -1, 0, 0, 0, -1};

// d = p plus k times the glow q, alpha p + (1 - p) min(1, k q); p may be d.
void bloomRow(const float* p, const float* q, float* d, float k, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    int i = 0;
    // Two pixels a step; the alpha lanes take the coverage sum.
    for (; i + 2 <= n; i += 2) {
      const F8 a = load8(p + i * 4), g = load8(q + i * 4);
      // The glow's coverage from its own alpha lanes, so that the colour sum stays one fused step as it is alone.
      const F8 kga = k * __builtin_shuffle(g, I8{3, 3, 3, 3, 7, 7, 7, 7});
      const F8 alpha = a + (1 - a) * (kga < 1 ? kga : F8{} + 1);
      store8(d + i * 4, kAlphaLanes8 ? alpha : a + k * g);
    }
    for (; i < n; ++i) {
      const F4 a = load4(p + i * 4), g = load4(q + i * 4);
      F4 sum = a + k * g;
      sum[3] = a[3] + (1 - a[3]) * std::min(1.0f, k * g[3]);
      store4(d + i * 4, sum);
    }
  });
}
#pragma GCC diagnostic pop

}  // namespace

namespace {

// Pixels [x, x + n) of row y of the tile: in place when it covers them, else copied into `scratch` with
// transparent pixels where it has none.
const float* rowOf(const Tile& tile, int x, int y, int n, std::vector<float>& scratch) {
  const PixelRect& r = tile.rect;
  if (!tile.isEmpty() && y >= r.y0 && y < r.y1 && x >= r.x0 && x + n <= r.x1)
    return tile.at(x, y);
  scratch.resize(static_cast<std::size_t>(n) * 4);
  copyRowOf(tile, y, x, x + n, scratch.data());
  return scratch.data();
}

}  // namespace

std::optional<std::size_t> BlendNode::combinedInput() const {
  if (mode_ == Mode::multiply)
    return std::nullopt;
  return 0;
}

void BlendNode::combineRow(float* row, const Tile& other, int x, int y, int n) const {
  std::vector<float> scratch;
  blendRunUnfused(row, row, rowOf(other, x, y, n, scratch), n, sourceScale_, mode_ == Mode::sourceOver);
}

void BlendNode::combinePlanes(const PlanarRun& q, const PlanarRun& under) const {
  // blendRun's sums, a plane at a time: the same operations on each value, rounded alike. Over reads the source's
  // alpha, whose plane comes last, before each value of it changes.
  const float k = sourceScale_;
  const int n = q.n;
  const bool over = mode_ == Mode::sourceOver;
  const float* sa = q.a;
  float* const planes[4] = {q.r, q.g, q.b, q.a};
  const float* const below[4] = {under.r, under.g, under.b, under.a};
  for (int c = 0; c < 4; ++c) {
    float* o = planes[c];
    const float* u = below[c];
    exactDispatch([=]() VIDLARK_GFX_BODY {
      for (int i = 0; i < n; ++i) {
        if (over) {
          const float a = sa[i] * k;
          o[i] = o[i] * k + u[i] * (1 - a);
        } else {
          const float v = o[i] * k;
          o[i] = v + u[i] - v * u[i];
        }
      }
    });
  }
}

void BloomCombineNode::combineRow(float* row, const Tile& other, int x, int y, int n) const {
  std::vector<float> scratch;
  bloomRow(rowOf(other, x, y, n, scratch), row, row, intensity_, n);
}

Tile BloomCombineNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& glow = inputs[1];
  ctx.countPixels(region.area());
  const PixelRect area = glow.isEmpty() ? PixelRect::none() : glow.rect.intersected(region);
  const float k = intensity_;
  Tile& input = inputs[0];
  if (!input.isEmpty() && input.isUnique() && input.rect == region) {
    ctx.parallelRows(area, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        bloomRow(input.at(area.x0, y), glow.at(area.x0, y), input.at(area.x0, y), k, area.width());
    });
    return std::move(input);
  }
  // The picture is seen elsewhere too: the sum is written straight into a new tile, row by row, rather than into a
  // copy made first.
  Tile out = ctx.allocate(region);
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      if (area.isEmpty() || y < area.y0 || y >= area.y1) {
        copyRowOf(input, y, region.x0, region.x1, d);
        continue;
      }
      float* mid = d + static_cast<std::ptrdiff_t>(area.x0 - region.x0) * 4;
      const bool covered = !input.isEmpty() && y >= input.rect.y0 && y < input.rect.y1 && input.rect.x0 <= area.x0 &&
                           input.rect.x1 >= area.x1;
      copyRowOf(input, y, region.x0, area.x0, d);
      if (covered) {
        bloomRow(input.at(area.x0, y), glow.at(area.x0, y), mid, k, area.width());
      } else {
        copyRowOf(input, y, area.x0, area.x1, mid);
        bloomRow(mid, glow.at(area.x0, y), mid, k, area.width());
      }
      copyRowOf(input, y, area.x1, region.x1, mid + static_cast<std::ptrdiff_t>(area.width()) * 4);
    }
  });
  return out;
}

EdgesNode::EdgesNode(NodeRef input, float intensity)
    : Node(input->extent(), {input}), intensity_(intensity), grey_(input->equalColorChannels()) {}

PixelRect EdgesNode::inputRegion(std::size_t, const PixelRect& region) const {
  return region.grownBy(1, 1);
}

namespace {

// Squared Sobel magnitude per channel of n floats (n / 4 pixels) of the rows above (u), at (m) and below (d) the
// output row, each readable one pixel to either side: the two sums are the 3 x 3 stencil's as they stand.
void sobelSquares(const float* u, const float* m, const float* d, float* __restrict out, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i) {
      const float gx = (u[i + 4] + m[i + 4] * 2 + d[i + 4]) - (u[i - 4] + m[i - 4] * 2 + d[i - 4]);
      const float gy = (u[i - 4] + u[i] * 2 + u[i + 4]) - (d[i - 4] + d[i] * 2 + d[i + 4]);
      out[i] = gx * gx + gy * gy;
    }
  });
}

// The magnitude k sqrt(s) of n pixels in place, alpha taken from the middle row.
void sobelMagnitudes(float* p, const float* m, float k, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int x = 0; x < n; ++x) {
      F4 v = k * F4(_mm_sqrt_ps(__m128(load4(p + x * 4))));
      v[3] = m[x * 4 + 3];
      store4(p + x * 4, v);
    }
  });
}

// The magnitude k sqrt(s) of one channel's n pixels, from its planes of the rows above (u), at (m) and below (d),
// each readable one pixel to either side: the same sums as sobelSquares() and sobelMagnitudes() make per channel.
void sobelPlane(const float* u, const float* m, const float* d, float* __restrict out, float k, int n) {
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i) {
      const float gx = (u[i + 1] + m[i + 1] * 2 + d[i + 1]) - (u[i - 1] + m[i - 1] * 2 + d[i - 1]);
      const float gy = (u[i - 1] + u[i] * 2 + u[i + 1]) - (d[i - 1] + d[i] * 2 + d[i + 1]);
      out[i] = k * std::sqrt(gx * gx + gy * gy);
    }
  });
}

// The source rows a band of the edges reads, three at a time (the stencil's): as pixels, from the tile or made, and
// as planes (a grey picture's columns `planeFirst` on, `planeLen` of them), split from the pixels or made as planes.
// Where rows are made as planes, they are put together as pixels only when asked for. Storage from the pool, none of
// it cleared: every row is written before it is read.
class StencilRows {
 public:
  struct Planes {
    float *r, *g, *b, *a;
  };
  StencilRows(EvalContext& ctx, const Tile& src, const RowMaker* maker, const PlanarRowMaker* planarMaker, bool planes,
              int planeFirst, int planeLen)
      : src_(src),
        s_(src.rect),
        maker_(maker),
        planarMaker_(planarMaker),
        planeFirst_(planeFirst),
        planeLen_(planeLen),
        width_(static_cast<std::size_t>(src.rect.width()) * 4) {
    const std::size_t pixels = maker != nullptr ? 3 * width_ : 0;
    const std::size_t planeFloats = planes ? 12 * static_cast<std::size_t>(planeLen) : 0;
    storage_ = ctx.buffers().acquire(width_ + pixels + planeFloats);
    clear_ = storage_.get();
    std::fill(clear_, clear_ + width_, 0.0f);
    pixels_ = clear_ + width_;
    planes_ = pixels_ + pixels;
  }

  // Row yy from the source's first column (clear outside its rows).
  float* pixels(int yy) {
    if (yy < s_.y0 || yy >= s_.y1)
      return clear_;
    if (maker_ == nullptr)
      return src_.row(yy);
    float* p = pixels_ + slot(yy) * width_;
    if (pixelRow_[slot(yy)] != yy) {
      pixelRow_[slot(yy)] = yy;
      if (planarMaker_ != nullptr) {
        const Planes q = planes(yy);
        mergePlanes(q.r, q.g, q.b, q.a, p, s_.width());
      } else {
        (*maker_)(yy, s_.x0, s_.width(), p);
      }
    }
    return p;
  }

  // Row yy as planes (r and a 0 outside the source's rows).
  Planes planes(int yy) {
    const std::size_t len = static_cast<std::size_t>(planeLen_);
    float* base = planes_ + slot(yy) * 4 * len;
    const Planes q{base, base + len, base + 2 * len, base + 3 * len};
    if (planeRow_[slot(yy)] != yy) {
      planeRow_[slot(yy)] = yy;
      if (yy < s_.y0 || yy >= s_.y1) {
        std::fill(q.r, q.r + len, 0.0f);
        std::fill(q.a, q.a + len, 0.0f);
      } else if (planarMaker_ != nullptr) {
        (*planarMaker_)({q.r, q.g, q.b, q.a, s_.x0, yy, s_.width()});
      } else {
        splitIntoPlanes(pixels(yy) + static_cast<std::ptrdiff_t>(planeFirst_ - s_.x0) * 4, q.r, q.g, q.b, q.a,
                        planeLen_);
      }
    }
    return q;
  }

 private:
  static std::size_t slot(int yy) { return static_cast<std::size_t>(((yy % 3) + 3) % 3); }

  const Tile& src_;
  PixelRect s_;
  const RowMaker* maker_;
  const PlanarRowMaker* planarMaker_;
  int planeFirst_, planeLen_;
  std::size_t width_;  // floats in a row of pixels
  std::shared_ptr<float> storage_;
  float* clear_ = nullptr;
  float* pixels_ = nullptr;
  float* planes_ = nullptr;
  int pixelRow_[3] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::min()};
  int planeRow_[3] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                      std::numeric_limits<int>::min()};
};

}  // namespace

Tile EdgesNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  // Where the evaluator makes the input's rows, the tile only gives where its pixels are.
  const RowMaker* maker = ctx.inputRows();
  if (maker != nullptr ? src.rect.isEmpty() : src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const float k = intensity_ * 0.25f;  // a unit step gives a Sobel response of 4
  const PixelRect& s = src.rect;
  // Columns whose whole stencil lies inside the source's columns read its rows in place; the rest (the one-pixel
  // rim at the source's edges, or columns outside it) read pixel by pixel, transparent outside.
  const int fastX0 = std::clamp(s.x0 + 1, region.x0, region.x1);
  const int fastX1 = std::clamp(s.x1 - 1, fastX0, region.x1);
  // A grey picture's fast columns: the rows' first channel and alpha split into planes once a row (a ring of the
  // three the stencil reads), the stencil run on that channel alone, its magnitude put in all three.
  const int fastWidth = fastX1 - fastX0;
  const bool greyRows = grey_ && fastWidth > 0;
  // Made rows that can be made as planes are, whole, and put together only where pixels are read (the rim, the
  // combination); split ones cover the fast columns and their neighbours.
  const PlanarRowMaker* planarMaker = greyRows ? ctx.inputPlanes() : nullptr;
  const int planeFirst = planarMaker != nullptr ? s.x0 : fastX0 - 1;
  const std::size_t planeLen =
      planarMaker != nullptr ? static_cast<std::size_t>(s.width()) : static_cast<std::size_t>(fastWidth) + 2;
  const bool rim = fastX0 > region.x0 || fastX1 < region.x1;
  const bool planarFinish = planarMaker != nullptr && ctx.finishesInPlanes();
  ctx.parallelRows(region, [&](int y0, int y1) {
    StencilRows rows(ctx, src, maker, planarMaker, greyRows, planeFirst, static_cast<int>(planeLen));
    std::vector<float> magnitude(greyRows ? static_cast<std::size_t>(fastWidth) : 0);
    // Where all that finishes a row works on planes, the magnitudes go to it as planes (the rim's pixels split from
    // the row) and the combination takes the made row's planes.
    StencilRows::Planes middle{};
    const PlanarRowMaker magnitudes = [&](const PlanarRun& q) {
      const float* row = out.row(q.y);
      auto fromRow = [&](int from, int to) {
        if (to > from)
          splitIntoPlanes(row + static_cast<std::ptrdiff_t>(from - region.x0) * 4, q.r + (from - q.x),
                          q.g + (from - q.x), q.b + (from - q.x), q.a + (from - q.x), to - from);
      };
      const int end = q.x + q.n;
      fromRow(q.x, std::min(end, fastX0));
      const int f0 = std::max(q.x, fastX0), f1 = std::min(end, fastX1);
      if (f1 > f0) {
        const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(f1 - f0);
        const float* v = magnitude.data() + (f0 - fastX0);
        std::memcpy(q.r + (f0 - q.x), v, bytes);
        std::memcpy(q.g + (f0 - q.x), v, bytes);
        std::memcpy(q.b + (f0 - q.x), v, bytes);
        std::memcpy(q.a + (f0 - q.x), middle.a + (f0 - planeFirst), bytes);
      }
      fromRow(std::max(q.x, fastX1), end);
    };
    // The combination reads the made row's planes where the ring holds them.
    const PlanarRowView middlePlanes = [&](int x, int y, int n) {
      const std::ptrdiff_t at = x - planeFirst;
      return PlanarRun{middle.r + at, middle.g + at, middle.b + at, middle.a + at, x, y, n};
    };
    // Pixels of the rows are read at the rim, by the colour stencil and by the combination (unless it takes planes).
    const bool rowsRead = !greyRows || rim || (ctx.combinerReadsInputRows() && !planarFinish);
    for (int y = y0; y < y1; ++y) {
      const float* up = rowsRead ? rows.pixels(y + 1) : nullptr;
      float* mid = rowsRead ? rows.pixels(y) : nullptr;
      const float* down = rowsRead ? rows.pixels(y - 1) : nullptr;
      auto px = [&](const float* row, int x) { return x >= s.x0 && x < s.x1 ? load4(row + (x - s.x0) * 4) : splat(0); };
      auto slow = [&](int x) {
        const F4 gx = (px(up, x + 1) + px(mid, x + 1) * 2 + px(down, x + 1)) -
                      (px(up, x - 1) + px(mid, x - 1) * 2 + px(down, x - 1));
        const F4 gy =
            (px(up, x - 1) + px(up, x) * 2 + px(up, x + 1)) - (px(down, x - 1) + px(down, x) * 2 + px(down, x + 1));
        F4 m = k * F4(_mm_sqrt_ps(__m128(gx * gx + gy * gy)));
        m[3] = px(mid, x)[3];
        store4(out.at(x, y), m);
      };
      for (int x = region.x0; x < fastX0; ++x)
        slow(x);
      if (greyRows) {
        const std::ptrdiff_t at = fastX0 - planeFirst;
        const float* u = rows.planes(y + 1).r + at;
        const float* d = rows.planes(y - 1).r + at;
        middle = rows.planes(y);
        const float* v = magnitude.data();
        sobelPlane(u, middle.r + at, d, magnitude.data(), k, fastWidth);
        if (!planarFinish)
          mergePlanes(v, v, v, middle.a + at, out.at(fastX0, y), fastWidth);
      } else if (fastX1 > fastX0) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(fastX0 - s.x0) * 4;
        float* d = out.at(fastX0, y);
        sobelSquares(up + at, mid + at, down + at, d, (fastX1 - fastX0) * 4);
        sobelMagnitudes(d, mid + at, k, fastX1 - fastX0);
      }
      for (int x = fastX1; x < region.x1; ++x)
        slow(x);
      if (planarFinish) {
        ctx.finishPlanesFrom(magnitudes, middlePlanes, out.row(y), region.x0, y, region.width());
      } else if (ctx.combinerReadsInputRows()) {
        // The combination reads the made row (transparent outside the source's rows).
        Tile other;
        if (y >= s.y0 && y < s.y1) {
          other.rect = {s.x0, y, s.x1, y + 1};
          other.data = mid;
          other.stride = static_cast<std::ptrdiff_t>(s.width()) * 4;
        }
        ctx.finishRowWith(other, out.row(y), region.x0, y, region.width());
      } else {
        ctx.finishRow(out.row(y), region.x0, y, region.width());
      }
    }
  });
  return out;
}

DisplacementNode::DisplacementNode(NodeRef input, NodeRef map, float scale)
    : Node(input->extent(),
           {dynamic_cast<const ClampNode*>(input.get()) != nullptr ? input->inputs()[0] : input, std::move(map)}),
      scale_(scale),
      clamp_(dynamic_cast<const ClampNode*>(input.get()) != nullptr ? input : nullptr) {}

int DisplacementNode::reach() const {
  return static_cast<int>(std::ceil(std::abs(scale_) * 0.5)) + 1;
}

PixelRect DisplacementNode::inputRegion(std::size_t index, const PixelRect& region) const {
  if (index == 1)
    return region;
  const PixelRect taps = region.grownBy(reach(), reach());
  return clamp_ ? clamp_->inputRegion(0, taps) : taps;
}

namespace {

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// std::clamp(v, 0, 1) in each lane: 0 below, 1 above, v itself otherwise (NaN too).
__attribute__((target("avx2"))) inline __m128 clampToUnit(__m128 v) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  return _mm_blendv_ps(_mm_blendv_ps(v, one, _mm_cmplt_ps(one, v)), zero, _mm_cmplt_ps(v, zero));
}

// The displacement's pixels from x on, four a step, while all four take their four taps from inside the source
// tile: the map's divisions, the positions (in doubles) and the weights for four pixels at once, with the same
// operations in the same order as one pixel at a time, so the same values. Returns where it stopped: at the first
// step with a pixel whose taps are not all inside, or with fewer than four pixels left. m and d: the map's and the
// output's pixel x.
__attribute__((target("avx2"))) int displaceRunWide(int x, int x1, int y, const float* m, float* d, float scale,
                                                    const PixelRect& t, const PixelRect& s, const float* data,
                                                    std::ptrdiff_t stride) {
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
  const __m256d halfD = _mm256_set1_pd(0.5), scaleD = _mm256_set1_pd(scale);
  const __m256d tx0 = _mm256_set1_pd(t.x0), ty0 = _mm256_set1_pd(t.y0);
  const __m256d rowCentre = _mm256_set1_pd(y + 0.5);
  // fu and fv for which all four taps lie inside both t and s (as the pixel loop's test, in whole numbers).
  const __m256d uLow = _mm256_set1_pd(std::max(0, s.x0 - t.x0));
  const __m256d uHigh = _mm256_set1_pd(std::min(t.width() - 1, s.x1 - 1 - t.x0));
  const __m256d vLow = _mm256_set1_pd(std::max(0, s.y0 - t.y0));
  const __m256d vHigh = _mm256_set1_pd(std::min(t.height() - 1, s.y1 - 1 - t.y0));
  for (; x + 4 <= x1; x += 4, m += 16, d += 16) {
    __m128 r = _mm_loadu_ps(m), g = _mm_loadu_ps(m + 4), b = _mm_loadu_ps(m + 8), a = _mm_loadu_ps(m + 12);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    const __m128 some = _mm_cmpgt_ps(a, zero);
    const __m128 mx = _mm_blendv_ps(half, clampToUnit(_mm_div_ps(r, a)), some);
    const __m128 my = _mm_blendv_ps(half, clampToUnit(_mm_div_ps(g, a)), some);
    const __m256d column =
        _mm256_add_pd(_mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3))), halfD);
    const __m256d sx = _mm256_add_pd(column, _mm256_mul_pd(scaleD, _mm256_sub_pd(_mm256_cvtps_pd(mx), halfD)));
    const __m256d sy = _mm256_add_pd(rowCentre, _mm256_mul_pd(scaleD, _mm256_sub_pd(_mm256_cvtps_pd(my), halfD)));
    const __m256d u = _mm256_sub_pd(_mm256_sub_pd(sx, halfD), tx0), v = _mm256_sub_pd(_mm256_sub_pd(sy, halfD), ty0);
    const __m256d fu = _mm256_floor_pd(u), fv = _mm256_floor_pd(v);
    const __m256d inside =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(fu, uLow, _CMP_GE_OQ), _mm256_cmp_pd(fu, uHigh, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(fv, vLow, _CMP_GE_OQ), _mm256_cmp_pd(fv, vHigh, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(inside) != 0xF)
      return x;
    alignas(16) float ax[4], ay[4], bx[4], by[4];
    alignas(16) int i[4], j[4];
    const __m128 axv = _mm256_cvtpd_ps(_mm256_sub_pd(u, fu)), ayv = _mm256_cvtpd_ps(_mm256_sub_pd(v, fv));
    _mm_store_ps(ax, axv);
    _mm_store_ps(ay, ayv);
    _mm_store_ps(bx, _mm_sub_ps(one, axv));
    _mm_store_ps(by, _mm_sub_ps(one, ayv));
    _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm256_cvttpd_epi32(fu));
    _mm_store_si128(reinterpret_cast<__m128i*>(j), _mm256_cvttpd_epi32(fv));
    for (int k = 0; k < 4; ++k) {
      const float* r0 = data + static_cast<std::ptrdiff_t>(j[k] + t.y0 - s.y0) * stride + (i[k] + t.x0 - s.x0) * 4;
      const float* r1 = r0 + stride;
      const F4 bottom = load4(r0) * bx[k] + load4(r0 + 4) * ax[k];
      const F4 top = load4(r1) * bx[k] + load4(r1 + 4) * ax[k];
      store4(d + k * 4, bottom * by[k] + top * ay[k]);
    }
  }
  return x;
}
#endif

}  // namespace

Tile DisplacementNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  const Tile& map = inputs[1];
  if (src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  // A map that covers the region is read along its rows.
  const bool wholeMap = !map.isEmpty() && map.rect.contains(region);
  const float scale = scale_;
  // The picture the taps are taken from: the source tile, or for a clamped source the clamped picture's pixels over
  // the taps' reach (where a clamp would have written them), each read from the nearest pixel of the source. The
  // sums are those of sampling that picture.
  const bool clamped = clamp_ != nullptr;
  const PixelRect s = src.rect;
  const PixelRect t = clamped ? region.grownBy(reach(), reach()) : s;
  const float* data = src.data;
  const std::ptrdiff_t stride = src.stride;
  // Only along a map's rows, and where the source's rows fit the wide run's 32-bit offsets.
  const bool wide = wideLoops() && wholeMap && static_cast<double>(src.rect.height() + 1) * double(stride) < 2e9;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      const float* mp = wholeMap ? map.at(region.x0, y) : nullptr;
      const Tile* source = &src;
      const Tile* mapTile = &map;
      const int x0 = region.x0, x1 = region.x1;
      exactDispatch([=]() VIDLARK_GFX_BODY {
        auto tap = [=](int i, int j) {
          if (i < t.x0 || i >= t.x1 || j < t.y0 || j >= t.y1)
            return splat(0);
          return load4(source->at(std::clamp(i, s.x0, s.x1 - 1), std::clamp(j, s.y0, s.y1 - 1)));
        };
        auto pixel = [=](int x) {
          float* o = d + static_cast<std::ptrdiff_t>(x - x0) * 4;
          const F4 m = wholeMap ? load4(mp + static_cast<std::ptrdiff_t>(x - x0) * 4) : pixelAt(*mapTile, x, y);
          float mx = 0.5f, my = 0.5f;
          if (m[3] > 0) {
            mx = std::clamp(m[0] / m[3], 0.0f, 1.0f);
            my = std::clamp(m[1] / m[3], 0.0f, 1.0f);
          }
          const double sx = x + 0.5 + scale * (mx - 0.5), sy = y + 0.5 + scale * (my - 0.5);
          const double u = sx - 0.5 - t.x0, v = sy - 0.5 - t.y0;
          const double fu = std::floor(u), fv = std::floor(v);
          // Past the taps' reach (a map value that is not a number lands here too): transparent. Inside it the
          // taps' indices fit an int.
          if (!(fu >= -1 && fv >= -1 && fu < t.width() && fv < t.height())) {
            store4(o, splat(0));
            return;
          }
          const int i = static_cast<int>(fu) + t.x0;
          const int j = static_cast<int>(fv) + t.y0;
          const float ax = static_cast<float>(u - fu), ay = static_cast<float>(v - fv);
          if (fu >= 0 && fv >= 0 && fu < t.width() - 1 && fv < t.height() - 1 && i >= s.x0 && i + 1 < s.x1 &&
              j >= s.y0 && j + 1 < s.y1) {
            // All four taps inside, and on the source itself: no checks, nothing moved.
            const float* r0 = data + static_cast<std::ptrdiff_t>(j - s.y0) * stride + (i - s.x0) * 4;
            const float* r1 = r0 + stride;
            const F4 bottom = load4(r0) * (1 - ax) + load4(r0 + 4) * ax;
            const F4 top = load4(r1) * (1 - ax) + load4(r1 + 4) * ax;
            store4(o, bottom * (1 - ay) + top * ay);
          } else if (clamped) {
            const F4 bottom = tap(i, j) * (1 - ax) + tap(i + 1, j) * ax;
            const F4 top = tap(i, j + 1) * (1 - ax) + tap(i + 1, j + 1) * ax;
            store4(o, bottom * (1 - ay) + top * ay);
          } else {
            store4(o, sampleBilinear(*source, sx, sy));
          }
        };
        for (int x = x0; x < x1;) {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
          if (wide)
            x = displaceRunWide(x, x1, y, mp + static_cast<std::ptrdiff_t>(x - x0) * 4,
                                d + static_cast<std::ptrdiff_t>(x - x0) * 4, scale, t, s, data, stride);
#endif
          // Four pixels (or the rest) one by one where the wide run stopped.
          for (const int stop = std::min(x1, x + 4); x < stop; ++x)
            pixel(x);
        }
      });
    }
  });
  return out;
}

MaskedSourceBlendNode::MaskedSourceBlendNode(std::shared_ptr<const BlendWithMaskNode> masked, NodeRef background,
                                             BlendNode::Mode mode)
    : Node(masked->extent().united(background->extent()), {masked->inputs()[0], background}),
      masked_(std::move(masked)),
      over_(mode == BlendNode::Mode::sourceOver) {
  setDomain(masked_->domain().united(inputs()[1]->domain()));
}

PixelRect MaskedSourceBlendNode::inputRegion(std::size_t index, const PixelRect& region) const {
  // The source as the mask blend would have needed it: over the masked part of the region.
  return index == 0 ? region.intersected(masked_->domain()) : region;
}

Tile MaskedSourceBlendNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& s = inputs[0];
  ctx.countPixels(region.area());
  Tile out = writableCopy(ctx, std::move(inputs[1]), region);
  // The mask's row from where the mask blend would have started it, and the part of it the source covers.
  const PixelRect masked = region.intersected(masked_->domain()).intersected(masked_->inputs()[2]->domain());
  const PixelRect area = s.isEmpty() ? PixelRect::none() : s.rect.intersected(masked);
  const GradientMask* gradient = masked_->gradientMask();
  const bool over = over_;
  const bool rowConstant = gradient->constantAlongRows();
  ctx.parallelRows(area, [&](int y0, int y1) {
    std::vector<float> rowMask(8 * static_cast<std::size_t>(rowConstant ? 1 : masked.width()));
    for (int y = y0; y < y1; ++y) {
      const float* sp = s.at(area.x0, y);
      float* d = out.at(area.x0, y);
      const int n = area.width();
      if (rowConstant) {
        // One mask value for the whole row.
        gradient->fillRow(rowMask.data(), rowMask.data() + 4, masked.x0, y, 1);
        const float k = std::clamp(luma(rowMask.data()), 0.0f, 1.0f);
        exactDispatch([=]() VIDLARK_GFX_BODY {
          if (over) {
            const F4 none = splat(0);
            for (int i = 0; i < n; ++i) {
              const F4 src = none + (load4(sp + 4 * i) - none) * k;
              store4(d + 4 * i, src + load4(d + 4 * i) * (1 - src[3]));
            }
          } else {
            for (int i = 0; i < 4 * n; ++i) {
              const float v = 0.0f + (sp[i] - 0.0f) * k;
              d[i] = v + d[i] - v * d[i];
            }
          }
        });
        continue;
      }
      gradient->fillRow(rowMask.data(), rowMask.data() + 4 * masked.width(), masked.x0, y, masked.width());
      const float* mp = rowMask.data() + static_cast<std::ptrdiff_t>(area.x0 - masked.x0) * 4;
      exactDispatch([=]() VIDLARK_GFX_BODY {
        const F4 none = splat(0);
        for (int i = 0; i < n; ++i) {
          // The mask blend's pixel over nothing, then the blend's own formula with it.
          const float k = std::clamp(luma(mp + 4 * i), 0.0f, 1.0f);
          const F4 src = none + (load4(sp + 4 * i) - none) * k;
          const F4 b = load4(d + 4 * i);
          store4(d + 4 * i, over ? src + b * (1 - src[3]) : src + b - src * b);
        }
      });
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
