#include "platform/gfx/ChannelSplitNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gfx/ChannelFringes.h"
#include "platform/gfx/ChannelFringesNode.h"
#include "platform/gfx/ColorNodes.h"
#include "platform/gfx/ExactWideLoops.h"
#include "platform/gfx/Filters.h"
#include "platform/gfx/Sampling.h"

// The two-pixel vectors of the split loop stay inside always-inlined helpers and the loop itself; no call passes
// one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx {

Image channelsSplitScreened(const Image& picture, double redShift, double blueShift, const Rect& crop) {
  if (picture.isEmpty())
    return picture.cropped(crop);
  auto whole = [](double s) { return std::isfinite(s) && s == std::round(s) && std::abs(s) < (1 << 20); };
  if (whole(redShift) && whole(blueShift)) {
    return Image(std::make_shared<detail::ChannelSplitNode>(picture.node(), static_cast<int>(redShift),
                                                            static_cast<int>(blueShift), crop));
  }
  const Vector zero(0, 0, 0, 0);
  const Image red =
      filters::colorMatrix(picture, {.green = zero, .blue = zero}).transformed(Affine::translation(redShift, 0));
  const Image blue =
      filters::colorMatrix(picture, {.red = zero, .green = zero}).transformed(Affine::translation(blueShift, 0));
  const Image green = filters::colorMatrix(picture, {.red = zero, .blue = zero});
  return filters::screenBlend(filters::screenBlend(red, green), blue).cropped(crop);
}

namespace detail {

ChannelSplitNode::ChannelSplitNode(NodeRef picture, int redShift, int blueShift, const Rect& crop)
    : Node(movedCopiesExtent(*picture, redShift, blueShift, crop), {picture}),
      redShift_(redShift),
      blueShift_(blueShift) {
  const PixelRect d = inputs()[0]->domain();
  setDomain(d.united(d.translated(redShift, 0))
                .united(d.translated(blueShift, 0))
                .intersected(PixelRect::centresInside(crop)));
}

PixelRect ChannelSplitNode::inputRegion(std::size_t, const PixelRect& region) const {
  return region.grownBy(std::max(std::abs(redShift_), std::abs(blueShift_)), 0);
}

Tile ChannelSplitNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const int red = redShift_, blue = blueShift_;
  const int pad = std::max(std::abs(red), std::abs(blue));
  // Output column x takes red from source column x - red, green from x and blue from x - blue. Each channel is what
  // the colour matrix that keeps it alone gives: unpremultiplied and premultiplied again. The screens of the three
  // copies then leave each copy's channel as it is and screen their alphas in the chain's order, every product and
  // sum rounded on its own.
  auto splitRun = [red, blue](const float* masked, float* d, int n) {
    const float* redRow = masked - static_cast<std::ptrdiff_t>(red) * 4;
    const float* blueRow = masked - static_cast<std::ptrdiff_t>(blue) * 4;
    exactDispatch([=]() VIDLARK_GFX_BODY {
      int x = 0;
      for (; x + 2 <= n; x += 2) {
        const F8 r = load8(redRow + x * 4), g = load8(masked + x * 4), b = load8(blueRow + x * 4);
        const F8 ra = alphaLanes(r), ga = alphaLanes(g), ba = alphaLanes(b);
        const F8 under = ra + ga - ra * ga;
        const F8 alpha = under + ba - under * ba;
        F8 s = __builtin_shuffle(r, g, I8{0, 9, 2, 3, 4, 13, 6, 7});
        s = __builtin_shuffle(s, b, I8{0, 1, 10, 3, 4, 5, 14, 7});
        store8(d + x * 4, __builtin_shuffle(s, alpha, I8{0, 1, 2, 11, 4, 5, 6, 15}));
      }
      for (; x < n; ++x) {
        const F4 r = load4(redRow + x * 4), g = load4(masked + x * 4), b = load4(blueRow + x * 4);
        const float under = r[3] + g[3] - r[3] * g[3];
        store4(d + x * 4, F4{r[0], g[1], b[2], under + b[3] - under * b[3]});
      }
    });
  };
  // Source columns the region reads, and of those the ones inside the tile; the rest are transparent.
  const int first = region.x0 - pad, span = region.width() + 2 * pad;
  const int inside0 = std::clamp(src.rect.x0, first, first + span);
  const int inside1 = std::clamp(src.rect.x1, inside0, first + span);
  ctx.parallelRows(region, [&](int y0, int y1) {
    std::vector<float> masked(static_cast<std::size_t>(span) * 4, 0.0f);
    for (int y = y0; y < y1; ++y) {
      float* d = out.row(y);
      if (y < src.rect.y0 || y >= src.rect.y1) {
        std::memset(d, 0, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
        continue;
      }
      const float* row = src.at(inside0, y);
      float* m = masked.data() + static_cast<std::ptrdiff_t>(inside0 - first) * 4;
      const int n = inside1 - inside0;
      channelMaskRow(row, m, n, F4{1, 1, 1, 0});
      splitRun(masked.data() + static_cast<std::ptrdiff_t>(pad) * 4, d, region.width());
    }
  });
  return out;
}

}  // namespace detail
}  // namespace vidlark::gfx
