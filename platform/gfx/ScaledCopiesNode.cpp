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
    // lie at the sides), with the two weights spread over the lanes of their two pixels.
    int pairBegin = 0, pairEnd = 0;
    std::vector<float> pairWeights;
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
        c.pairWeights.resize(static_cast<std::size_t>(c.pairEnd - c.pairBegin) * 8);
        for (int k = c.pairBegin; k < c.pairEnd; ++k) {
          float* w = c.pairWeights.data() + static_cast<std::ptrdiff_t>(k - c.pairBegin) * 8;
          std::fill(w, w + 4, c.cols[static_cast<std::size_t>(k)].w0);
          std::fill(w + 4, w + 8, c.cols[static_cast<std::size_t>(k)].w1);
        }
      }
      copies.push_back(std::move(c));
    }
  }
  const float alpha = alpha_;
  const std::size_t rowFloats = static_cast<std::size_t>(widest) * 4;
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
      simdDispatch([=]() VIDLARK_GFX_BODY {
        auto single = [&](int k) {
          const Tap& cx = cols[k];
          store4(d + k * 4, load4(row + cx.i0 * 4) * cx.w0 + load4(row + cx.i1 * 4) * cx.w1);
        };
        for (int k = 0; k < pairBegin; ++k)
          single(k);
        // Both taps in one load: the pixel pair times its weights, the halves added.
        for (int k = pairBegin; k < pairEnd; ++k) {
          const F8 v = load8(row + cols[k].i0 * 4) * load8(pairWeights + (k - pairBegin) * 8);
          store4(d + k * 4, F4{v[0], v[1], v[2], v[3]} + F4{v[4], v[5], v[6], v[7]});
        }
        for (int k = pairEnd; k < n; ++k)
          single(k);
      });
      return d;
    };
    for (int y = y0; y < y1; ++y) {
      float* outRow = out.row(y);
      if (!inPlace) {
        const PixelRect overlap = base.isEmpty() ? PixelRect::none() : base.rect.intersected(region);
        if (overlap.isEmpty() || y < overlap.y0 || y >= overlap.y1) {
          std::memset(outRow, 0, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
        } else {
          const std::size_t before = static_cast<std::size_t>(overlap.x0 - region.x0) * 4;
          const std::size_t inside = static_cast<std::size_t>(overlap.width()) * 4;
          const std::size_t after = static_cast<std::size_t>(region.x1 - overlap.x1) * 4;
          std::memset(outRow, 0, sizeof(float) * before);
          std::memcpy(outRow + before, base.at(overlap.x0, y), sizeof(float) * inside);
          std::memset(outRow + before + inside, 0, sizeof(float) * after);
        }
      }
      // Copies over the same columns are laid one after the other while each output pixel stays in a register;
      // the order of the blends is the copies' order.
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
        float* d = out.at(groupX0, y);
        const int n = groupX1 - groupX0;
        const int m = grouped;
        const Layer* layers = group;
        simdDispatch([=]() VIDLARK_GFX_BODY {
          // Two pixels at a time (the same sums per lane as one at a time).
          int k = 0;
          for (; k + 2 <= n; k += 2) {
            F8 acc = load8(d + k * 4);
            for (int j = 0; j < m; ++j) {
              const Layer& l = layers[j];
              const F8 s = (load8(l.bottom + k * 4) * l.w0 + load8(l.top + k * 4) * l.w1) * alpha;
              acc = s + acc * (1 - alphaLanes(s));
            }
            store8(d + k * 4, acc);
          }
          for (; k < n; ++k) {
            F4 acc = load4(d + k * 4);
            for (int j = 0; j < m; ++j) {
              const Layer& l = layers[j];
              const F4 s = (load4(l.bottom + k * 4) * l.w0 + load4(l.top + k * 4) * l.w1) * alpha;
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
        group[grouped++] = {resampled(ci, ry.i0), resampled(ci, ry.i1), ry.w0, ry.w1};
      }
      flush();
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
