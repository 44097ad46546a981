#include "platform/gfx/ScaledCopiesNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/PixelPair.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/ScaledCopies.h"
#include "platform/gfx/Simd.h"
#include "platform/gfx/SourceNodes.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

// The two-pixel vectors of the copies' loop stay inside always-inlined helpers and the loop itself; no call passes
// one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx {

namespace {

Affine aboutCentre(Point c, double s) {
  return Affine::translation(c.x, c.y).scaled(s, s).translated(-c.x, -c.y);
}

}  // namespace

namespace detail {
namespace {

// The blend whose rows the copies may work out themselves: the picture is the base, and behind crops a fade of kept
// pixels laid source-over onto kept pixels, both covering every pixel of the picture (so their rows are read as
// they lie and never written, as the blend's own node reads them).
const BlendNode* foldableBlend(const NodeRef& base, const NodeRef& picture) {
  if (base != picture)
    return nullptr;
  const auto* blend = dynamic_cast<const BlendNode*>(behindCrops(picture.get()));
  if (blend == nullptr || blend->mode() != BlendNode::Mode::sourceOver)
    return nullptr;
  for (const NodeRef& input : blend->inputs()) {
    if (dynamic_cast<const PixelsNode*>(behindCrops(input.get())) == nullptr ||
        !input->domain().contains(picture->domain()))
      return nullptr;
  }
  return blend;
}

}  // namespace
}  // namespace detail

Image scaledCopiesOver(const Image& base, const Image& picture, Point centre, std::vector<double> scales, double alpha,
                       const Rect& crop) {
  std::erase_if(scales, [](double s) { return !(s > 0) || !std::isfinite(s); });
  if (picture.isEmpty() || scales.empty())
    return base.cropped(crop);
  return Image(std::make_shared<detail::ScaledCopiesNode>(base.node(), picture.node(), centre, std::move(scales),
                                                          static_cast<float>(alpha), crop));
}

namespace detail {

#if VIDLARK_GFX_HAS_WIDE_LOOPS
namespace {

// The planar loops keep each copy's resampled rows in blocks of eight pixels, a vector per channel, with the
// pixels in the lane order of a 4 x 4 transpose within each half: lane l holds pixel kLanePixel[l] of the block.
// Eight interleaved pixels turn into such a block, and back, by the same eight shuffles.
constexpr int kLanePixel[8] = {0, 2, 4, 6, 1, 3, 5, 7};
constexpr int laneOfPixel(int m) {
  return m % 2 == 0 ? m / 2 : 4 + m / 2;
}

// Where one copy's columns come from in the planar loops: each block of eight output columns takes its two taps
// from the source row's planes at lo + base + lane[l] and one further on.
struct PlanarTaps {
  int lo = 0;
  std::vector<int> base;
  std::vector<std::uint8_t> lane;  // eight a block
  std::vector<float> w0, w1;       // eight a block, in lane order; 0 past the copy's last column
  // Whether every column's two weights add up to exactly 1, so that an opaque source row's resampled alpha is 1
  // in every column and need not be worked out.
  bool whole = false;
};

VIDLARK_GFX_WIDE inline void transposeHalves(__m256& a, __m256& b, __m256& c, __m256& d) {
  const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpacklo_ps(c, d);
  const __m256 t2 = _mm256_unpackhi_ps(a, b), t3 = _mm256_unpackhi_ps(c, d);
  a = _mm256_shuffle_ps(t0, t1, 0x44);
  b = _mm256_shuffle_ps(t0, t1, 0xEE);
  c = _mm256_shuffle_ps(t2, t3, 0x44);
  d = _mm256_shuffle_ps(t2, t3, 0xEE);
}

// A product kept apart from the sum it feeds: the interleaved loops add two rounded products, and a fused
// multiply-add there would change the last bit.
VIDLARK_GFX_WIDE inline __m256 rounded(__m256 v) {
  asm("" : "+x"(v));
  return v;
}

// The row weights applied to one channel of a copy's two rows, as the interleaved loop does.
VIDLARK_GFX_WIDE inline __m256 mixRows(const float* lo, const float* hi, __m256 w0, __m256 w1) {
  return _mm256_fmadd_ps(_mm256_loadu_ps(lo), w0, _mm256_mul_ps(_mm256_loadu_ps(hi), w1));
}

// count interleaved pixels into four planes of planeLen floats, in their order.
VIDLARK_GFX_WIDE void splitPlanes(const float* px, int count, float* planes, int planeLen) {
  float* r = planes;
  float* g = planes + planeLen;
  float* b = planes + 2 * planeLen;
  float* a = planes + 3 * planeLen;
  int m = 0;
  for (; m + 8 <= count; m += 8) {
    const float* p = px + m * 4;
    __m256 v0 = pixelPair(p, p + 16), v1 = pixelPair(p + 4, p + 20), v2 = pixelPair(p + 8, p + 24),
           v3 = pixelPair(p + 12, p + 28);
    transposeHalves(v0, v1, v2, v3);
    _mm256_storeu_ps(r + m, v0);
    _mm256_storeu_ps(g + m, v1);
    _mm256_storeu_ps(b + m, v2);
    _mm256_storeu_ps(a + m, v3);
  }
  for (; m < count; ++m) {
    r[m] = px[m * 4];
    g[m] = px[m * 4 + 1];
    b[m] = px[m * 4 + 2];
    a[m] = px[m * 4 + 3];
  }
}

VIDLARK_GFX_WIDE inline __m256 resampledChannel(__m256i lane, __m256 w0, __m256 w1, const float* pc) {
  const __m256 left = rounded(_mm256_mul_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(pc), lane), w0));
  const __m256 right = rounded(_mm256_mul_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(pc + 1), lane), w1));
  return _mm256_add_ps(left, right);
}

// One block of a source row (planes g floats apart): each channel's two taps picked from the planes by a permute,
// the two rounded products added, as the interleaved loop does for neighbouring taps. kColours: the row is opaque
// and the weights add up to 1, so its alpha comes out 1 everywhere and is written as such.
template <bool kColours>
VIDLARK_GFX_WIDE inline void resampleBlock(const float* p, std::ptrdiff_t g, const std::uint8_t* lanes,
                                           const float* weights0, const float* weights1, float* out) {
  const __m256i lane = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes)));
  const __m256 w0 = _mm256_loadu_ps(weights0);
  const __m256 w1 = _mm256_loadu_ps(weights1);
  _mm256_storeu_ps(out, resampledChannel(lane, w0, w1, p));
  _mm256_storeu_ps(out + 8, resampledChannel(lane, w0, w1, p + g));
  _mm256_storeu_ps(out + 16, resampledChannel(lane, w0, w1, p + 2 * g));
  if constexpr (kColours)
    _mm256_storeu_ps(out + 24, _mm256_set1_ps(1.0f));
  else
    _mm256_storeu_ps(out + 24, resampledChannel(lane, w0, w1, p + 3 * g));
}

// One source row's blocks, two a step.
template <bool kColours>
VIDLARK_GFX_WIDE void resampleBlocks(const float* planes, int planeLen, const PlanarTaps& t, float* __restrict d) {
  const int blocks = static_cast<int>(t.base.size());
  const int* __restrict base = t.base.data();
  const std::uint8_t* __restrict lanes = t.lane.data();
  const float* __restrict weights0 = t.w0.data();
  const float* __restrict weights1 = t.w1.data();
  const std::ptrdiff_t g = planeLen;
  int bk = 0;
  for (; bk + 2 <= blocks; bk += 2) {
    resampleBlock<kColours>(planes + base[bk], g, lanes + bk * 8, weights0 + bk * 8, weights1 + bk * 8, d + bk * 32);
    resampleBlock<kColours>(planes + base[bk + 1], g, lanes + bk * 8 + 8, weights0 + bk * 8 + 8, weights1 + bk * 8 + 8,
                            d + bk * 32 + 32);
  }
  if (bk < blocks)
    resampleBlock<kColours>(planes + base[bk], g, lanes + bk * 8, weights0 + bk * 8, weights1 + bk * 8, d + bk * 32);
}

// The columns at the sides whose taps are not neighbours (or are clamped), worked out from the source row's planes
// (g floats apart) as the interleaved loop's single columns are and put into their lanes.
VIDLARK_GFX_WIDE void resampleSingle(const float* planes, std::ptrdiff_t g, int k, int i0, int i1, float w0, float w1,
                                     float* d) {
  auto pixel = [=](int i) { return _mm_set_ps(planes[3 * g + i], planes[2 * g + i], planes[g + i], planes[i]); };
  const __m128 v = _mm_fmadd_ps(pixel(i0), _mm_set1_ps(w0), _mm_mul_ps(pixel(i1), _mm_set1_ps(w1)));
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, v);
  float* block = d + (k / 8) * 32 + laneOfPixel(k % 8);
  for (int c = 0; c < 4; ++c)
    block[c * 8] = lanes[c];
}

struct PlanarLayer {
  const float* bottom;
  const float* top;
  float w0, w1;
  // Where both rows are opaque: their alpha mixed by the weights (the same in every column) and what it leaves.
  float alpha, below;
};

// The block of eight pixels at column k of what lies below as channel vectors in the blocks' lane order: from
// interleaved pixels (turned by the transpose within the halves), or from channel planes g floats apart (the
// source rows' planes, in pixel order, put in lane order by a permute).
template <bool kFromPlanes>
VIDLARK_GFX_WIDE inline void loadBelow(const float* from, std::ptrdiff_t g, int k, __m256& r, __m256& gr, __m256& b,
                                       __m256& a) {
  if constexpr (kFromPlanes) {
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    r = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + k), order);
    gr = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + g + k), order);
    b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 2 * g + k), order);
    a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 3 * g + k), order);
  } else {
    const float* in = from + k * 4;
    r = _mm256_loadu_ps(in);
    gr = _mm256_loadu_ps(in + 8);
    b = _mm256_loadu_ps(in + 16);
    a = _mm256_loadu_ps(in + 24);
    transposeHalves(r, gr, b, a);
  }
}

// Lays the layers' blocks, in order, over n pixels of from, into d (which may be from unless from holds planes):
// each block is turned into channel vectors, every layer blended onto it there, and turned back. Two blocks a step
// where there are two, so that each layer's pointers and weights are fetched once for sixteen pixels. kOpaque:
// every layer's rows are opaque, so their alpha and the share below are the layer's own (the alpha planes are not
// read). kFromPlanes: from holds channel planes g floats apart, readable for whole blocks past n.
template <bool kOpaque, bool kFromPlanes>
VIDLARK_GFX_WIDE void layBlocks(const float* from, std::ptrdiff_t g, float* d, int n, const PlanarLayer* layers,
                                int m) {
  const __m256 one = _mm256_set1_ps(1.0f);
  int k = 0;
  for (; k + 16 <= n; k += 16) {
    __m256 r0, g0, b0, a0, r1, g1, b1, a1;
    loadBelow<kFromPlanes>(from, g, k, r0, g0, b0, a0);
    loadBelow<kFromPlanes>(from, g, k + 8, r1, g1, b1, a1);
    const int block = k * 4;
    for (int j = 0; j < m; ++j) {
      const float* lo = layers[j].bottom + block;
      const float* hi = layers[j].top + block;
      const __m256 w0 = _mm256_set1_ps(layers[j].w0), w1 = _mm256_set1_ps(layers[j].w1);
      __m256 sa0, sa1, below0, below1;
      if constexpr (kOpaque) {
        sa0 = sa1 = _mm256_set1_ps(layers[j].alpha);
        below0 = below1 = _mm256_set1_ps(layers[j].below);
      } else {
        sa0 = mixRows(lo + 24, hi + 24, w0, w1);
        sa1 = mixRows(lo + 56, hi + 56, w0, w1);
        below0 = _mm256_sub_ps(one, sa0);
        below1 = _mm256_sub_ps(one, sa1);
      }
      r0 = _mm256_fmadd_ps(r0, below0, mixRows(lo, hi, w0, w1));
      g0 = _mm256_fmadd_ps(g0, below0, mixRows(lo + 8, hi + 8, w0, w1));
      b0 = _mm256_fmadd_ps(b0, below0, mixRows(lo + 16, hi + 16, w0, w1));
      a0 = _mm256_fmadd_ps(a0, below0, sa0);
      r1 = _mm256_fmadd_ps(r1, below1, mixRows(lo + 32, hi + 32, w0, w1));
      g1 = _mm256_fmadd_ps(g1, below1, mixRows(lo + 40, hi + 40, w0, w1));
      b1 = _mm256_fmadd_ps(b1, below1, mixRows(lo + 48, hi + 48, w0, w1));
      a1 = _mm256_fmadd_ps(a1, below1, sa1);
    }
    transposeHalves(r0, g0, b0, a0);
    transposeHalves(r1, g1, b1, a1);
    float* out = d + k * 4;
    _mm256_storeu_ps(out, r0);
    _mm256_storeu_ps(out + 8, g0);
    _mm256_storeu_ps(out + 16, b0);
    _mm256_storeu_ps(out + 24, a0);
    _mm256_storeu_ps(out + 32, r1);
    _mm256_storeu_ps(out + 40, g1);
    _mm256_storeu_ps(out + 48, b1);
    _mm256_storeu_ps(out + 56, a1);
  }
  for (; k < n; k += 8) {
    const int valid = std::min(8, n - k);
    alignas(32) float part[32];
    __m256 r, gr, b, a;
    if constexpr (kFromPlanes) {
      loadBelow<true>(from, g, k, r, gr, b, a);
    } else {
      const float* in = from + k * 4;
      if (valid < 8) {
        std::memcpy(part, in, sizeof(float) * 4 * static_cast<std::size_t>(valid));
        std::memset(part + valid * 4, 0, sizeof(float) * 4 * static_cast<std::size_t>(8 - valid));
        in = part;
      }
      loadBelow<false>(in, 0, 0, r, gr, b, a);
    }
    const int block = k * 4;
    for (int j = 0; j < m; ++j) {
      const float* lo = layers[j].bottom + block;
      const float* hi = layers[j].top + block;
      const __m256 w0 = _mm256_set1_ps(layers[j].w0), w1 = _mm256_set1_ps(layers[j].w1);
      const __m256 sa = kOpaque ? _mm256_set1_ps(layers[j].alpha) : mixRows(lo + 24, hi + 24, w0, w1);
      const __m256 below = kOpaque ? _mm256_set1_ps(layers[j].below) : _mm256_sub_ps(one, sa);
      r = _mm256_fmadd_ps(r, below, mixRows(lo, hi, w0, w1));
      gr = _mm256_fmadd_ps(gr, below, mixRows(lo + 8, hi + 8, w0, w1));
      b = _mm256_fmadd_ps(b, below, mixRows(lo + 16, hi + 16, w0, w1));
      a = _mm256_fmadd_ps(a, below, sa);
    }
    transposeHalves(r, gr, b, a);
    float* out = valid < 8 ? part : d + k * 4;
    _mm256_storeu_ps(out, r);
    _mm256_storeu_ps(out + 8, gr);
    _mm256_storeu_ps(out + 16, b);
    _mm256_storeu_ps(out + 24, a);
    if (valid < 8)
      std::memcpy(d + k * 4, part, sizeof(float) * 4 * static_cast<std::size_t>(valid));
  }
}

}  // namespace
#endif

ScaledCopiesNode::ScaledCopiesNode(NodeRef base, NodeRef picture, Point centre, std::vector<double> scales, float alpha,
                                   const Rect& crop, bool planarLoops, bool foldBlends)
    : Node(
          [&] {
            Rect e = base->extent();
            for (double s : scales)
              e = e.united(aboutCentre(centre, s).mapRect(picture->extent()));
            return e.intersected(crop);
          }(),
          [&]() -> std::vector<NodeRef> {
            if (const BlendNode* blend = foldBlends ? foldableBlend(base, picture) : nullptr)
              return {blend->inputs()[1], blend->inputs()[0]};
            return {base, picture};
          }()),
      pictureExtent_(picture->extent()),
      pictureDomain_(picture->domain()),
      centre_(centre),
      scales_(std::move(scales)),
      alpha_(alpha),
      crop_(PixelRect::centresInside(crop)),
      planarLoops_(planarLoops) {
  if (const BlendNode* blend = foldBlends ? foldableBlend(base, picture) : nullptr) {
    blended_ = true;
    blendScale_ = blend->sourceScale();
  }
  PixelRect d = base->domain();
  for (std::size_t i = 0; i < scales_.size(); ++i)
    d = d.united(copyDomain(i));
  setDomain(d.intersected(crop_));
}

PixelRect ScaledCopiesNode::copyDomain(std::size_t i) const {
  const Affine m = aboutCentre(centre_, scales_[i]);
  return PixelRect::coveringPixels(m.mapRect(pictureExtent_)).intersected(crop_);
}

PixelRect ScaledCopiesNode::inputRegion(std::size_t index, const PixelRect& region) const {
  if (blended_)
    return blendArea(region);
  return index == 0 ? region : pictureNeed(region);
}

PixelRect ScaledCopiesNode::blendArea(const PixelRect& region) const {
  // What the blend's node is asked for: the base's region and the copies' need, inside the picture's pixels.
  return region.united(pictureNeed(region)).intersected(pictureDomain_);
}

PixelRect ScaledCopiesNode::pictureNeed(const PixelRect& region) const {
  PixelRect need;
  for (std::size_t i = 0; i < scales_.size(); ++i) {
    const PixelRect area = region.intersected(copyDomain(i));
    if (area.isEmpty())
      continue;
    const Affine inv = aboutCentre(centre_, scales_[i]).inverted();
    need = need.united(PixelRect::coveringPixels(inv.mapRect(area.toRect())).grownBy(1, 1));
  }
  return need;
}

Tile ScaledCopiesNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  // The base's rows are copied into the result row by row inside the pass (unless the base can be written in
  // place), so that each row is still in the cache when the copies are laid over it.
  const bool inPlace = !blended_ && !inputs[0].isEmpty() && inputs[0].isUnique() && inputs[0].rect == region;
  Tile out = inPlace ? std::move(inputs[0]) : ctx.allocate(region);
  ctx.countPixels(region.area());
  // Folded in, the blend's rows are worked out over the pixels its node would have covered, from its two inputs
  // (kept pixels covering the picture cover those; a row that one of them comes short of is read as transparent
  // there, as the blend's node reads it).
  const PixelRect area = blended_ ? blendArea(region) : PixelRect::none();
  const bool blended = blended_ && !area.isEmpty();
  const Tile& under = inputs[0];
  const Tile& faded = blended_ ? inputs[1] : inputs[0];
  auto blendRow = [&](int y, float* row) {
    const PixelRect line{area.x0, y, area.x1, y + 1};
    if (under.rect.contains(line) && faded.rect.contains(line)) {
      blendRowOver(row, faded.at(area.x0, y), under.at(area.x0, y), area.width(), blendScale_);
      return;
    }
    std::vector<float> over(static_cast<std::size_t>(area.width()) * 4);
    copyRowOf(under, y, area.x0, area.x1, row);
    copyRowOf(faded, y, area.x0, area.x1, over.data());
    blendRowOver(row, over.data(), row, area.width(), blendScale_);
  };
  const Tile none;
  const Tile& base = blended_ ? none : inputs[0];
  const Tile& src = blended_ ? none : inputs[1];
  // The picture's pixels (a virtual tile while the blend is folded in).
  const PixelRect srcRect = blended ? area : src.rect;
  const bool srcEmpty = blended ? false : src.isEmpty();
  // Row j of the picture (from its first row), worked out into scratch while the blend is folded in.
  auto sourceRow = [&](int j, float* scratch) -> const float* {
    if (!blended)
      return src.data + static_cast<std::ptrdiff_t>(j) * src.stride;
    blendRow(srcRect.y0 + j, scratch);
    return scratch;
  };
  // Taps as the separable path of a scale does them: two source columns and two source rows per output column and
  // row, with weight 0 for taps outside the source.
  struct Tap {
    int i0, i1;
    float w0, w1;
  };
  auto taps = [](int first, int n, double scale, double offset, int origin, int size) {
    std::vector<Tap> t(static_cast<std::size_t>(std::max(0, n)));
    for (int k = 0; k < n; ++k) {
      const double u = scale * (first + k + 0.5) + offset - 0.5 - origin;
      const double fu = std::clamp(std::floor(u), -2.0, double(1 << 29));
      const float f = static_cast<float>(std::clamp(u - fu, 0.0, 1.0));
      const int i = static_cast<int>(fu);
      Tap tap{i, i + 1, 1 - f, f};
      if (tap.i0 < 0 || tap.i0 >= size)
        tap.w0 = 0;
      if (tap.i1 < 0 || tap.i1 >= size)
        tap.w1 = 0;
      tap.i0 = std::clamp(tap.i0, 0, size - 1);
      tap.i1 = std::clamp(tap.i1, 0, size - 1);
      t[static_cast<std::size_t>(k)] = tap;
    }
    return t;
  };
  struct Copy {
    PixelRect area;
    std::vector<Tap> cols, rows;
    // The columns whose two taps are neighbours, [pairBegin, pairEnd) (the taps move monotonically, so the rest
    // lie at the sides), with their two weights side by side (kept small: every row of every copy reads them).
    int pairBegin = 0, pairEnd = 0;
    std::vector<float> pairWeights;
    std::vector<int> pairOffsets;  // the left tap of each, in floats from the row's start
  };
  std::vector<Copy> copies;
  copies.reserve(scales_.size());
  int widest = 0;
  if (!srcEmpty) {
    for (std::size_t i = 0; i < scales_.size(); ++i) {
      Copy c;
      c.area = region.intersected(copyDomain(i));
      if (!c.area.isEmpty()) {
        const Affine inv = aboutCentre(centre_, scales_[i]).inverted();
        c.cols = taps(c.area.x0, c.area.width(), inv.a, inv.tx, srcRect.x0, srcRect.width());
        c.rows = taps(c.area.y0, c.area.height(), inv.d, inv.ty, srcRect.y0, srcRect.height());
        widest = std::max(widest, c.area.width());
        const int n = c.area.width();
        auto paired = [&](int k) {
          return c.cols[static_cast<std::size_t>(k)].i1 == c.cols[static_cast<std::size_t>(k)].i0 + 1;
        };
        while (c.pairBegin < n && !paired(c.pairBegin))
          ++c.pairBegin;
        c.pairEnd = c.pairBegin;
        while (c.pairEnd < n && paired(c.pairEnd))
          ++c.pairEnd;
        c.pairWeights.resize(static_cast<std::size_t>(c.pairEnd - c.pairBegin) * 2);
        c.pairOffsets.resize(static_cast<std::size_t>(c.pairEnd - c.pairBegin));
        for (int k = c.pairBegin; k < c.pairEnd; ++k) {
          float* w = c.pairWeights.data() + static_cast<std::ptrdiff_t>(k - c.pairBegin) * 2;
          w[0] = c.cols[static_cast<std::size_t>(k)].w0;
          w[1] = c.cols[static_cast<std::size_t>(k)].w1;
          c.pairOffsets[static_cast<std::size_t>(k - c.pairBegin)] = c.cols[static_cast<std::size_t>(k)].i0 * 4;
        }
      }
      copies.push_back(std::move(c));
    }
  }
  // The planar loops run where every block of eight columns of every copy takes its taps from at most eight
  // neighbouring source columns (enlargements; a reduction takes the interleaved loops).
  bool planar = false;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  std::vector<PlanarTaps> planarTaps;
  if (planarLoops_ && wideLoops() && !copies.empty()) {
    planar = true;
    planarTaps.resize(copies.size());
    for (std::size_t ci = 0; ci < copies.size() && planar; ++ci) {
      const Copy& c = copies[ci];
      const int n = c.area.width();
      if (c.cols.empty())
        continue;
      PlanarTaps& t = planarTaps[ci];
      t.lo = c.cols.front().i0;
      const int blocks = (n + 7) / 8;
      t.base.resize(static_cast<std::size_t>(blocks));
      t.lane.assign(static_cast<std::size_t>(blocks) * 8, 0);
      t.w0.assign(static_cast<std::size_t>(blocks) * 8, 0.0f);
      t.w1.assign(static_cast<std::size_t>(blocks) * 8, 0.0f);
      t.whole = std::all_of(c.cols.begin(), c.cols.end(), [](const Tap& tap) { return tap.w0 + tap.w1 == 1.0f; });
      for (int bk = 0; bk < blocks && planar; ++bk) {
        const int base = c.cols[static_cast<std::size_t>(bk) * 8].i0 - t.lo;
        t.base[static_cast<std::size_t>(bk)] = base;
        for (int l = 0; l < 8; ++l) {
          const int k = bk * 8 + kLanePixel[l];
          if (k >= n)
            continue;
          const Tap& tap = c.cols[static_cast<std::size_t>(k)];
          const int at = tap.i0 - t.lo - base;
          if (at < 0 || at > 7 || tap.i1 - t.lo > base + 8) {
            planar = false;
            break;
          }
          t.lane[static_cast<std::size_t>(bk * 8 + l)] = static_cast<std::uint8_t>(at);
          t.w0[static_cast<std::size_t>(bk * 8 + l)] = tap.w0;
          t.w1[static_cast<std::size_t>(bk * 8 + l)] = tap.w1;
        }
      }
    }
  }
  // Source rows split into planes as the copies come to them, kept for the other copies in a ring of rows per band
  // (the copies' rows at one output row lie within about an eighth of the frame's height of each other). Each plane
  // row has room past the last column for the reads of the last block's further tap (kept clear).
  const int planeLen = (srcRect.width() + 16) / 8 * 8;
  constexpr int kRingRows = 128;
#endif
  const float alpha = alpha_;
  // Whether the base is the picture itself, whose rows the copies split into planes.
  const bool baseIsPicture = blended || (!blended_ && !base.isEmpty() && !src.isEmpty() && base.data == src.data &&
                                         base.rect == src.rect && base.stride == src.stride);
  // Whole blocks of eight pixels, as the planar loops keep them.
  const std::size_t rowFloats = static_cast<std::size_t>((widest + 7) / 8 * 8) * 4;
  const PixelRect baseArea = blended          ? area.intersected(region)
                             : base.isEmpty() ? PixelRect::none()
                                              : base.rect.intersected(region);
  // Rows the base covers from side to side: the copies are laid straight from its pixels, never copied out first.
  const bool baseSpansRows = baseArea.x0 == region.x0 && baseArea.x1 == region.x1;
  // One band a thread where the planar loops run: every band splits the source rows its copies reach (most of the
  // frame's), so more bands would split most rows again, and the rows cost the same everywhere.
  const int threads = ctx.pool().threadCount();
  const int minBand = planar ? std::max(8, (region.height() + threads - 1) / threads) : 8;
  ctx.parallelRows(
      region,
      [&](int y0, int y1) {
        // Each copy's source rows resampled across (the column taps applied), two per copy: an enlargement reads each
        // source row for several output rows, and the row below's pair is usually the next row's as well.
        struct Resampled {
          int row[2] = {-1, -1};
          std::shared_ptr<float> pixels[2];  // rowFloats each, from the buffer pool
          bool opaque[2] = {false, false};   // alpha 1 in every column
        };
        struct Row {
          const float* pixels;
          bool opaque;
        };
        // Every row is written before it is read, so the pool's blocks serve as they come (no frame pays for fresh,
        // cleared memory).
        std::vector<Resampled> cache(copies.size());
        if (rowFloats > 0) {
          for (Resampled& r : cache) {
            r.pixels[0] = ctx.buffers().acquire(rowFloats);
            r.pixels[1] = ctx.buffers().acquire(rowFloats);
          }
        }
        // Rows of the folded blend: one of the picture's as it is read, and the base's under the current row.
        std::shared_ptr<float> scratch, baseScratch;
        if (blended) {
          scratch = ctx.buffers().acquire(static_cast<std::size_t>(area.width()) * 4);
          baseScratch = ctx.buffers().acquire(static_cast<std::size_t>(area.width()) * 4);
        }
#if VIDLARK_GFX_HAS_WIDE_LOOPS
        std::shared_ptr<float> ring;
        std::vector<int> ringRow;
        std::vector<char> ringOpaque;  // whether the row's alpha is 1 in every column
        if (planar) {
          ring = ctx.buffers().acquire(static_cast<std::size_t>(planeLen) * 4 * kRingRows);
          ringRow.assign(kRingRows, -1);
          ringOpaque.assign(kRingRows, 0);
        }
        auto planesOf = [&](int j) -> const float* {
          const auto slot = static_cast<std::size_t>(j % kRingRows);
          float* p = ring.get() + static_cast<std::ptrdiff_t>(slot) * planeLen * 4;
          if (ringRow[slot] != j) {
            ringRow[slot] = j;
            const int w = srcRect.width();
            splitPlanes(sourceRow(j, scratch.get()), w, p, planeLen);
            bool opaque = true;
            for (int k = 0; k < w; ++k)
              opaque &= p[3 * planeLen + k] == 1.0f;
            ringOpaque[slot] = opaque ? 1 : 0;
            for (int c = 0; c < 4; ++c)
              std::fill(p + c * planeLen + w, p + (c + 1) * planeLen, 0.0f);
          }
          return p;
        };
#endif
        auto resampled = [&](std::size_t ci, int j) -> Row {
          Resampled& r = cache[ci];
          for (int s = 0; s < 2; ++s) {
            if (r.row[s] == j)
              return {r.pixels[s].get(), r.opaque[s]};
          }
          // Replace the slot of the lower row: output rows move upwards through the source.
          const int s = r.row[0] < r.row[1] ? 0 : 1;
          r.row[s] = j;
          r.opaque[s] = false;
          float* d = r.pixels[s].get();
          const Copy& c = copies[ci];
#if VIDLARK_GFX_HAS_WIDE_LOOPS
          if (planar) {
            const PlanarTaps& t = planarTaps[ci];
            const float* planes = planesOf(j);
            r.opaque[s] = t.whole && ringOpaque[static_cast<std::size_t>(j % kRingRows)] != 0;
            if (r.opaque[s])
              resampleBlocks<true>(planes + t.lo, planeLen, t, d);
            else
              resampleBlocks<false>(planes + t.lo, planeLen, t, d);
            auto single = [&](int k) {
              const Tap& cx = c.cols[static_cast<std::size_t>(k)];
              resampleSingle(planes, planeLen, k, cx.i0, cx.i1, cx.w0, cx.w1, d);
            };
            for (int k = 0; k < c.pairBegin; ++k)
              single(k);
            for (int k = c.pairEnd; k < c.area.width(); ++k)
              single(k);
            return {d, r.opaque[s]};
          }
#endif
          const float* row = sourceRow(j, scratch.get());
          const Tap* cols = c.cols.data();
          const int n = c.area.width(), pairBegin = c.pairBegin, pairEnd = c.pairEnd;
          const float* pairWeights = c.pairWeights.data();
          const int* pairOffsets = c.pairOffsets.data();
          simdDispatch([=]() VIDLARK_GFX_BODY {
            auto single = [&](int k) {
              const Tap& cx = cols[k];
              store4(d + k * 4, load4(row + cx.i0 * 4) * cx.w0 + load4(row + cx.i1 * 4) * cx.w1);
            };
            for (int k = 0; k < pairBegin; ++k)
              single(k);
            // Both taps in one load: the pixel pair times its weights, the halves added; four output pixels a step.
            const int pairs = pairEnd - pairBegin;
            const float* w = pairWeights;
            const int* at = pairOffsets;
            float* dp = d + pairBegin * 4;
            auto halvesAdded = [](F8 a, F8 b) VIDLARK_GFX_BODY {
              return __builtin_shuffle(a, b, I8{0, 1, 2, 3, 8, 9, 10, 11}) +
                     __builtin_shuffle(a, b, I8{4, 5, 6, 7, 12, 13, 14, 15});
            };
            // The two weights spread over the lanes of their two pixels.
            auto spread = [](const float* wk)
                              VIDLARK_GFX_BODY { return F8{wk[0], wk[0], wk[0], wk[0], wk[1], wk[1], wk[1], wk[1]}; };
            int k = 0;
            for (; k + 4 <= pairs; k += 4) {
              const F8 a = load8(row + at[k]) * spread(w + k * 2);
              const F8 b = load8(row + at[k + 1]) * spread(w + k * 2 + 2);
              const F8 c = load8(row + at[k + 2]) * spread(w + k * 2 + 4);
              const F8 e = load8(row + at[k + 3]) * spread(w + k * 2 + 6);
              store8(dp + k * 4, halvesAdded(a, b));
              store8(dp + k * 4 + 8, halvesAdded(c, e));
            }
            for (; k < pairs; ++k) {
              const F8 v = load8(row + at[k]) * spread(w + k * 2);
              store4(dp + k * 4, F4{v[0], v[1], v[2], v[3]} + F4{v[4], v[5], v[6], v[7]});
            }
            for (int k2 = pairEnd; k2 < n; ++k2)
              single(k2);
          });
          return {d, false};
        };
        for (int y = y0; y < y1; ++y) {
          float* outRow = out.row(y);
          const bool baseRow = !inPlace && y >= baseArea.y0 && y < baseArea.y1;
          // The base's row y: the folded blend's worked out when it is first wanted, as a tile of that one row.
          Tile rowBase;
          auto below = [&]() -> const Tile& {
            if (!blended)
              return base;
            if (rowBase.data == nullptr && baseRow) {
              blendRow(y, baseScratch.get());
              rowBase.rect = {area.x0, y, area.x1, y + 1};
              rowBase.data = baseScratch.get();
            }
            return rowBase;
          };
          // Whether the output row holds what lies below the copies yet (the base, or transparent where it has none).
          bool ready = inPlace;
          auto fillBelow = [&] {
            copyRowOf(below(), y, region.x0, region.x1, outRow);
            ready = true;
          };
          // Copies over the same columns are laid one after the other while each output pixel stays in a register;
          // the order of the blends is the copies' order. The fade is taken into the row weights.
          struct Layer {
            const float* bottom;
            const float* top;
            float w0, w1;
            bool opaque;
          };
          constexpr int kMaxGroup = 16;
          Layer group[kMaxGroup];
          // The lowest source row the copies read at this output row.
          int rowsFrom = std::numeric_limits<int>::max();
          int grouped = 0, groupX0 = 0, groupX1 = 0;
          auto flush = [&] {
            if (grouped == 0)
              return;
            // The first group of a row over all of a row the base spans reads the base itself: where the base is
            // the picture, from the row's planes when the copies have split it and it is still kept.
            const bool fromBase = !ready && baseRow && baseSpansRows && groupX0 == region.x0 && groupX1 == region.x1;
            const float* basePlanes = nullptr;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
            if (fromBase && planar && baseIsPicture && region.x0 >= srcRect.x0 && region.x1 <= srcRect.x1) {
              const int j = y - srcRect.y0;
              const auto slot = static_cast<std::size_t>(j % kRingRows);
              // Split here if need be, unless that would push out a row the copies still read (the rows they read
              // only move down the picture, so rows above this output row's lowest are done with).
              if (j >= 0 && j < srcRect.height() && (ringRow[slot] == j || ringRow[slot] < rowsFrom))
                basePlanes = planesOf(j) + (groupX0 - srcRect.x0);
            }
#endif
            const float* from = nullptr;
            if (fromBase) {
              if (basePlanes == nullptr)
                from = below().at(groupX0, y);
              ready = true;
            } else {
              if (!ready)
                fillBelow();
              from = out.at(groupX0, y);
            }
            float* d = out.at(groupX0, y);
            const int n = groupX1 - groupX0;
            const int m = grouped;
            const Layer* layers = group;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
            if (planar) {
              PlanarLayer planarLayers[kMaxGroup];
              bool opaque = true;
              for (int j = 0; j < m; ++j) {
                const Layer& l = layers[j];
                // What mixRows and the blend make of two alpha rows of ones.
                const float alpha = l.w0 + l.w1;
                planarLayers[j] = {l.bottom, l.top, l.w0, l.w1, alpha, 1.0f - alpha};
                opaque = opaque && l.opaque;
              }
              if (basePlanes != nullptr) {
                if (opaque)
                  layBlocks<true, true>(basePlanes, planeLen, d, n, planarLayers, m);
                else
                  layBlocks<false, true>(basePlanes, planeLen, d, n, planarLayers, m);
              } else if (opaque) {
                layBlocks<true, false>(from, 0, d, n, planarLayers, m);
              } else {
                layBlocks<false, false>(from, 0, d, n, planarLayers, m);
              }
              grouped = 0;
              return;
            }
#endif
            simdDispatch([=]() VIDLARK_GFX_BODY {
              // Eight pixels at a time in four registers, then two, then one (the same sums per lane in each).
              int k = 0;
              for (; k + 8 <= n; k += 8) {
                F8 a0 = load8(from + k * 4), a1 = load8(from + k * 4 + 8), a2 = load8(from + k * 4 + 16),
                   a3 = load8(from + k * 4 + 24);
                for (int j = 0; j < m; ++j) {
                  const float* b = layers[j].bottom + k * 4;
                  const float* t = layers[j].top + k * 4;
                  const float w0 = layers[j].w0, w1 = layers[j].w1;
                  const F8 s0 = load8(b) * w0 + load8(t) * w1;
                  const F8 s1 = load8(b + 8) * w0 + load8(t + 8) * w1;
                  const F8 s2 = load8(b + 16) * w0 + load8(t + 16) * w1;
                  const F8 s3 = load8(b + 24) * w0 + load8(t + 24) * w1;
                  a0 = s0 + a0 * (1 - alphaLanes(s0));
                  a1 = s1 + a1 * (1 - alphaLanes(s1));
                  a2 = s2 + a2 * (1 - alphaLanes(s2));
                  a3 = s3 + a3 * (1 - alphaLanes(s3));
                }
                store8(d + k * 4, a0);
                store8(d + k * 4 + 8, a1);
                store8(d + k * 4 + 16, a2);
                store8(d + k * 4 + 24, a3);
              }
              for (; k + 2 <= n; k += 2) {
                F8 acc = load8(from + k * 4);
                for (int j = 0; j < m; ++j) {
                  const Layer& l = layers[j];
                  const F8 s = load8(l.bottom + k * 4) * l.w0 + load8(l.top + k * 4) * l.w1;
                  acc = s + acc * (1 - alphaLanes(s));
                }
                store8(d + k * 4, acc);
              }
              for (; k < n; ++k) {
                F4 acc = load4(from + k * 4);
                for (int j = 0; j < m; ++j) {
                  const Layer& l = layers[j];
                  const F4 s = load4(l.bottom + k * 4) * l.w0 + load4(l.top + k * 4) * l.w1;
                  acc = s + acc * (1 - s[3]);
                }
                store4(d + k * 4, acc);
              }
            });
            grouped = 0;
          };
          // Copy ci's row taps at this output row; nothing where it has no row here, or a transparent one (which
          // leaves what lies below).
          auto rowTaps = [&](const Copy& c) -> const Tap* {
            if (y < c.area.y0 || y >= c.area.y1)
              return nullptr;
            const Tap& ry = c.rows[static_cast<std::size_t>(y - c.area.y0)];
            return ry.w0 == 0 && ry.w1 == 0 ? nullptr : &ry;
          };
          for (const Copy& c : copies) {
            if (const Tap* ry = rowTaps(c))
              rowsFrom = std::min(rowsFrom, ry->i0);
          }
          for (std::size_t ci = 0; ci < copies.size(); ++ci) {
            const Copy& c = copies[ci];
            const Tap* row = rowTaps(c);
            if (row == nullptr)
              continue;
            const Tap& ry = *row;
            if (grouped > 0 && (c.area.x0 != groupX0 || c.area.x1 != groupX1 || grouped == kMaxGroup))
              flush();
            groupX0 = c.area.x0;
            groupX1 = c.area.x1;
            const Row bottom = resampled(ci, ry.i0), top = resampled(ci, ry.i1);
            group[grouped++] = {bottom.pixels, top.pixels, ry.w0 * alpha, ry.w1 * alpha, bottom.opaque && top.opaque};
          }
          flush();
          if (!ready)
            fillBelow();
        }
      },
      minBand);
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
