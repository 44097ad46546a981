#include "platform/gfx/ChannelFringesNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

// The two-pixel vectors of the fringes loop stay inside always-inlined helpers and the loop itself; no call passes
// one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx {

Image channelFringesScreened(const Image& picture, double redShift, double blueShift, const Rect& crop) {
  if (picture.isEmpty() || !std::isfinite(redShift) || !std::isfinite(blueShift))
    return picture.cropped(crop);
  return Image(std::make_shared<detail::ChannelFringesNode>(picture.node(), redShift, blueShift, crop));
}

namespace detail {

namespace {

// The pixels a copy moved sideways by `shift` may cover (as a translation maps its extent).
PixelRect movedDomain(const Node& picture, double shift) {
  return PixelRect::coveringPixels(picture.extent().translated(shift, 0))
      .intersected(picture.domain().grownBy(static_cast<int>(std::ceil(std::abs(shift))) + 1, 0));
}

// The two source columns and their weights for a move by `shift`: output column x reads x + offset and
// x + offset + 1 (as the translation's sampling does it: the source point x + 0.5 - shift, bilinearly).
struct Move {
  int offset;
  float w0, w1;
};
Move moveFor(double shift) {
  const double u = -shift;
  const double fu = std::floor(u);
  const float f = static_cast<float>(std::clamp(u - fu, 0.0, 1.0));
  return {static_cast<int>(fu), 1 - f, f};
}

}  // namespace

Rect movedCopiesExtent(const Node& picture, double redShift, double blueShift, const Rect& crop) {
  return picture.extent()
      .united(picture.extent().translated(redShift, 0))
      .united(picture.extent().translated(blueShift, 0))
      .intersected(crop);
}

ChannelFringesNode::ChannelFringesNode(NodeRef picture, double redShift, double blueShift, const Rect& crop)
    : Node(movedCopiesExtent(*picture, redShift, blueShift, crop), {picture}),
      redShift_(redShift),
      blueShift_(blueShift) {
  const Node& p = *inputs()[0];
  setDomain(p.domain()
                .united(movedDomain(p, redShift))
                .united(movedDomain(p, blueShift))
                .intersected(PixelRect::centresInside(crop)));
}

PixelRect ChannelFringesNode::inputRegion(std::size_t, const PixelRect& region) const {
  const int reach = static_cast<int>(std::ceil(std::max(std::abs(redShift_), std::abs(blueShift_)))) + 1;
  return region.grownBy(reach, 0);
}

Tile ChannelFringesNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const Move red = moveFor(redShift_), blue = moveFor(blueShift_);
  const int width = region.width();
  // Output columns whose taps (x + offset and x + offset + 1 for both moves, and x itself) all lie in the tile read
  // it in place; the few near its sides read a padded copy of the row.
  const int reachLeft = std::min({red.offset, blue.offset, 0}), reachRight = std::max({red.offset, blue.offset, 0}) + 1;
  const int innerBegin = std::clamp(src.rect.x0 - reachLeft, region.x0, region.x1);
  const int innerEnd = std::clamp(src.rect.x1 - reachRight, innerBegin, region.x1);
  auto fringeRun = [](const float* row, const Move r, const Move b, float* d, int n) {
    const float* redRow = row + static_cast<std::ptrdiff_t>(r.offset) * 4;
    const float* blueRow = row + static_cast<std::ptrdiff_t>(b.offset) * 4;
    simdDispatch([=]() VIDLARK_GFX_BODY {
      // Two pixels a step, each lane's sums as below.
      int x = 0;
      for (; x + 2 <= n; x += 2) {
        const F8 rc = load8(redRow + x * 4) * r.w0 + load8(redRow + x * 4 + 4) * r.w1;
        const F8 bc = load8(blueRow + x * 4) * b.w0 + load8(blueRow + x * 4 + 4) * b.w1;
        const F8 ra = alphaLanes(rc), ba = alphaLanes(bc);
        const F8 alpha = ra + ba - ra * ba;
        // Red's r, blue's b, the screened alpha, green cleared.
        F8 s = __builtin_shuffle(rc, bc, I8{0, 1, 10, 3, 4, 5, 14, 7});
        s = __builtin_shuffle(s, alpha, I8{0, 1, 2, 11, 4, 5, 6, 15});
        s = reinterpret_cast<F8>(reinterpret_cast<I8>(s) & I8{-1, 0, -1, -1, -1, 0, -1, -1});
        const F8 p = load8(row + x * 4);
        store8(d + x * 4, s + p - s * p);
      }
      for (; x < n; ++x) {
        // The red copy is (r, 0, 0, a) and the blue one (0, 0, b, a), each sampled where it was moved from.
        const F4 rc = load4(redRow + x * 4) * r.w0 + load4(redRow + x * 4 + 4) * r.w1;
        const F4 bc = load4(blueRow + x * 4) * b.w0 + load4(blueRow + x * 4 + 4) * b.w1;
        // Red screened over blue: red's r, blue's b, alphas screened.
        const F4 s{rc[0], 0.0f, bc[2], rc[3] + bc[3] - rc[3] * bc[3]};
        const F4 p = load4(row + x * 4);
        store4(d + x * 4, s + p - s * p);
      }
    });
  };
  ctx.parallelRows(region, [&](int y0, int y1) {
    const int pad = std::max({std::abs(red.offset), std::abs(blue.offset)}) + 2;
    std::vector<float> padded(static_cast<std::size_t>(width + 2 * pad) * 4, 0.0f);
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      if (y < src.rect.y0 || y >= src.rect.y1) {
        std::memset(d, 0, sizeof(float) * 4 * static_cast<std::size_t>(width));
        continue;
      }
      if (innerEnd > innerBegin)
        fringeRun(src.at(innerBegin, y), red, blue, out.at(innerBegin, y), innerEnd - innerBegin);
      if (innerBegin == region.x0 && innerEnd == region.x1)
        continue;
      // The columns that the side runs read (of region.x0 - pad ... region.x1 + pad), transparent outside the tile.
      const int first = region.x0 - pad;
      float* p = padded.data();
      auto fill = [&](int from, int to) {
        from = std::max(from, first);
        to = std::min(to, region.x1 + pad);
        for (int x = from; x < to;) {
          float* q = p + static_cast<std::ptrdiff_t>(x - first) * 4;
          if (x < src.rect.x0 || x >= src.rect.x1) {
            std::fill(q, q + 4, 0.0f);
            ++x;
            continue;
          }
          const int n = std::min(to, src.rect.x1) - x;
          std::memcpy(q, src.at(x, y), sizeof(float) * 4 * static_cast<std::size_t>(n));
          x += n;
        }
      };
      if (innerBegin > region.x0)
        fill(region.x0 + reachLeft, innerBegin + reachRight);
      if (innerEnd < region.x1)
        fill(innerEnd + reachLeft, region.x1 + reachRight);
      const float* row = p + static_cast<std::ptrdiff_t>(pad) * 4;
      if (innerBegin > region.x0)
        fringeRun(row, red, blue, d, innerBegin - region.x0);
      if (innerEnd < region.x1) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(innerEnd - region.x0) * 4;
        fringeRun(row + at, red, blue, d + at, region.x1 - innerEnd);
      }
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
