#include "platform/gfx/ScaledCopiesNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/CompositeNodes.h"
#include "platform/gfx/GeometryNodes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/ScaledCopies.h"
#include "platform/gfx/Simd.h"

// The two-pixel vectors of the copies' loop stay inside always-inlined helpers and the loop itself; no call passes
// one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx {

namespace {

Affine aboutCentre(Point c, double s) {
  return Affine::translation(c.x, c.y).scaled(s, s).translated(-c.x, -c.y);
}

}  // namespace

Image scaledCopiesOver(const Image& base, const Image& picture, Point centre, std::vector<double> scales, double alpha,
                       const Rect& crop) {
  std::erase_if(scales, [](double s) { return !(s > 0) || !std::isfinite(s); });
  if (picture.isEmpty() || scales.empty())
    return base.cropped(crop);
  return Image(std::make_shared<detail::ScaledCopiesNode>(base.node(), picture.node(), centre, std::move(scales),
                                                          static_cast<float>(alpha), crop));
}

namespace detail {

ScaledCopiesNode::ScaledCopiesNode(NodeRef base, NodeRef picture, Point centre, std::vector<double> scales, float alpha,
                                   const Rect& crop)
    : Node(
          [&] {
            Rect e = base->extent();
            for (double s : scales)
              e = e.united(aboutCentre(centre, s).mapRect(picture->extent()));
            return e.intersected(crop);
          }(),
          {base, picture}),
      centre_(centre),
      scales_(std::move(scales)),
      alpha_(alpha),
      crop_(PixelRect::centresInside(crop)) {
  PixelRect d = inputs()[0]->domain();
  for (std::size_t i = 0; i < scales_.size(); ++i)
    d = d.united(copyDomain(i));
  setDomain(d.intersected(crop_));
}

PixelRect ScaledCopiesNode::copyDomain(std::size_t i) const {
  const Affine m = aboutCentre(centre_, scales_[i]);
  return PixelRect::coveringPixels(m.mapRect(inputs()[1]->extent())).intersected(crop_);
}

PixelRect ScaledCopiesNode::inputRegion(std::size_t index, const PixelRect& region) const {
  if (index == 0)
    return region;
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
  const bool inPlace = !inputs[0].isEmpty() && inputs[0].isUnique() && inputs[0].rect == region;
  Tile out = inPlace ? std::move(inputs[0]) : ctx.allocate(region);
  const Tile& base = inputs[0];
  const Tile& src = inputs[1];
  ctx.countPixels(region.area());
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
  if (!src.isEmpty()) {
    for (std::size_t i = 0; i < scales_.size(); ++i) {
      Copy c;
      c.area = region.intersected(copyDomain(i));
      if (!c.area.isEmpty()) {
        const Affine inv = aboutCentre(centre_, scales_[i]).inverted();
        c.cols = taps(c.area.x0, c.area.width(), inv.a, inv.tx, src.rect.x0, src.rect.width());
        c.rows = taps(c.area.y0, c.area.height(), inv.d, inv.ty, src.rect.y0, src.rect.height());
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
  const float alpha = alpha_;
  const std::size_t rowFloats = static_cast<std::size_t>(widest) * 4;
  const PixelRect baseArea = base.isEmpty() ? PixelRect::none() : base.rect.intersected(region);
  // Rows the base covers from side to side: the copies are laid straight from its pixels, never copied out first.
  const bool baseSpansRows = baseArea.x0 == region.x0 && baseArea.x1 == region.x1;
  ctx.parallelRows(region, [&](int y0, int y1) {
    // Each copy's source rows resampled across (the column taps applied), two per copy: an enlargement reads each
    // source row for several output rows, and the row below's pair is usually the next row's as well.
    struct Resampled {
      int row[2] = {-1, -1};
      std::vector<float> pixels[2];
    };
    std::vector<Resampled> cache(copies.size());
    for (Resampled& r : cache) {
      r.pixels[0].resize(rowFloats);
      r.pixels[1].resize(rowFloats);
    }
    auto resampled = [&](std::size_t ci, int j) -> const float* {
      Resampled& r = cache[ci];
      for (int s = 0; s < 2; ++s) {
        if (r.row[s] == j)
          return r.pixels[s].data();
      }
      // Replace the slot of the lower row: output rows move upwards through the source.
      const int s = r.row[0] < r.row[1] ? 0 : 1;
      r.row[s] = j;
      float* d = r.pixels[s].data();
      const float* row = src.data + static_cast<std::ptrdiff_t>(j) * src.stride;
      const Copy& c = copies[ci];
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
      return d;
    };
    for (int y = y0; y < y1; ++y) {
      float* outRow = out.row(y);
      const bool baseRow = !inPlace && y >= baseArea.y0 && y < baseArea.y1;
      // Whether the output row holds what lies below the copies yet (the base, or transparent where it has none).
      bool ready = inPlace;
      auto fillBelow = [&] {
        if (!baseRow) {
          std::memset(outRow, 0, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
        } else {
          const std::size_t before = static_cast<std::size_t>(baseArea.x0 - region.x0) * 4;
          const std::size_t inside = static_cast<std::size_t>(baseArea.width()) * 4;
          const std::size_t after = static_cast<std::size_t>(region.x1 - baseArea.x1) * 4;
          std::memset(outRow, 0, sizeof(float) * before);
          std::memcpy(outRow + before, base.at(baseArea.x0, y), sizeof(float) * inside);
          std::memset(outRow + before + inside, 0, sizeof(float) * after);
        }
        ready = true;
      };
      // Copies over the same columns are laid one after the other while each output pixel stays in a register;
      // the order of the blends is the copies' order. The fade is taken into the row weights.
      struct Layer {
        const float* bottom;
        const float* top;
        float w0, w1;
      };
      constexpr int kMaxGroup = 16;
      Layer group[kMaxGroup];
      int grouped = 0, groupX0 = 0, groupX1 = 0;
      auto flush = [&] {
        if (grouped == 0)
          return;
        // The first group of a row over all of a row the base spans reads the base itself.
        const float* from;
        if (!ready && baseRow && baseSpansRows && groupX0 == region.x0 && groupX1 == region.x1) {
          from = base.at(groupX0, y);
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
      for (std::size_t ci = 0; ci < copies.size(); ++ci) {
        const Copy& c = copies[ci];
        if (y < c.area.y0 || y >= c.area.y1)
          continue;
        const Tap& ry = c.rows[static_cast<std::size_t>(y - c.area.y0)];
        if (ry.w0 == 0 && ry.w1 == 0)
          continue;  // a transparent row of the copy leaves what lies below
        if (grouped > 0 && (c.area.x0 != groupX0 || c.area.x1 != groupX1 || grouped == kMaxGroup))
          flush();
        groupX0 = c.area.x0;
        groupX1 = c.area.x1;
        group[grouped++] = {resampled(ci, ry.i0), resampled(ci, ry.i1), ry.w0 * alpha, ry.w1 * alpha};
      }
      flush();
      if (!ready)
        fillBelow();
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
