#include "platform/gfx/ChannelFringesNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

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

ChannelFringesNode::ChannelFringesNode(NodeRef picture, double redShift, double blueShift, const Rect& crop)
    : Node(picture->extent()
               .united(picture->extent().translated(redShift, 0))
               .united(picture->extent().translated(blueShift, 0))
               .intersected(crop),
           {picture}),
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
  ctx.parallelRows(region, [&](int y0, int y1) {
    // One source row padded with transparency on both sides, so that every tap reads memory.
    const int pad = std::max({std::abs(red.offset), std::abs(blue.offset)}) + 2;
    std::vector<float> padded(static_cast<std::size_t>(width + 2 * pad) * 4, 0.0f);
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      if (y < src.rect.y0 || y >= src.rect.y1) {
        std::memset(d, 0, sizeof(float) * 4 * static_cast<std::size_t>(width));
        continue;
      }
      // Columns region.x0 - pad ... region.x1 + pad of the source row, transparent outside the tile.
      const int first = region.x0 - pad, end = region.x1 + pad;
      const int a = std::clamp(src.rect.x0, first, end), b = std::clamp(src.rect.x1, a, end);
      float* p = padded.data();
      std::fill(p, p + static_cast<std::ptrdiff_t>(a - first) * 4, 0.0f);
      if (b > a)
        std::memcpy(p + static_cast<std::ptrdiff_t>(a - first) * 4, src.at(a, y),
                    sizeof(float) * 4 * std::size_t(b - a));
      std::fill(p + static_cast<std::ptrdiff_t>(b - first) * 4, p + static_cast<std::ptrdiff_t>(end - first) * 4, 0.0f);
      const float* row = padded.data() + static_cast<std::ptrdiff_t>(pad) * 4;
      const float* redRow = row + static_cast<std::ptrdiff_t>(red.offset) * 4;
      const float* blueRow = row + static_cast<std::ptrdiff_t>(blue.offset) * 4;
      const Move r = red, bl = blue;
      simdDispatch([=]() VIDLARK_GFX_BODY {
        for (int x = 0; x < width; ++x) {
          // The red copy is (r, 0, 0, a) and the blue one (0, 0, b, a), each sampled where it was moved from.
          const F4 rc = load4(redRow + x * 4) * r.w0 + load4(redRow + x * 4 + 4) * r.w1;
          const F4 bc = load4(blueRow + x * 4) * bl.w0 + load4(blueRow + x * 4 + 4) * bl.w1;
          // Red screened over blue: red's r, blue's b, alphas screened.
          const F4 s{rc[0], 0.0f, bc[2], rc[3] + bc[3] - rc[3] * bc[3]};
          const F4 p = load4(row + x * 4);
          store4(d + x * 4, s + p - s * p);
        }
      });
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
