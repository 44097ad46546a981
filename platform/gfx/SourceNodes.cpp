#include "platform/gfx/SourceNodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vidlark::gfx::detail {

namespace {

// Linear premultiplied value of an 8-bit premultiplied sRGB component c under alpha a: the colour is unpremultiplied,
// linearised and premultiplied again, as the working space needs.
const float* linearPremultipliedTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(256 * 256);
    for (int a = 0; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) {
        const double straight = a == 0 ? 0.0 : std::min(1.0, static_cast<double>(c) / a);
        t[a * 256 + c] = static_cast<float>(srgbToLinear(straight) * a / 255.0);
      }
    }
    return t;
  }();
  return table.data();
}

}  // namespace

Bgra8SourceNode::Bgra8SourceNode(const std::uint8_t* data, int width, int height, int stride,
                                 std::shared_ptr<const void> owner, Point origin)
    : Node({origin.x, origin.y, double(width), double(height)}, {}),
      data_(data),
      width_(width),
      height_(height),
      stride_(stride),
      originX_(static_cast<int>(std::lround(origin.x))),
      originY_(static_cast<int>(std::lround(origin.y))),
      owner_(std::move(owner)) {
  setDomain(PixelRect{originX_, originY_, originX_ + width, originY_ + height});
}

Tile Bgra8SourceNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  if (out.isEmpty())
    return out;
  ctx.countPixels(region.area());
  const auto& lin = linearFromSrgb8();
  const float* premul = linearPremultipliedTable();
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int memoryRow = height_ - 1 - (y - originY_);
      const std::uint8_t* src = data_ + static_cast<std::ptrdiff_t>(memoryRow) * stride_ +
                                static_cast<std::ptrdiff_t>(region.x0 - originX_) * 4;
      float* dst = out.row(y);
      const int n = region.width();
      for (int i = 0; i < n; ++i) {
        const std::uint8_t b = src[i * 4], g = src[i * 4 + 1], r = src[i * 4 + 2], a = src[i * 4 + 3];
        float* p = dst + i * 4;
        if (a == 255) {
          p[0] = lin[r];
          p[1] = lin[g];
          p[2] = lin[b];
          p[3] = 1.0f;
        } else if (a == 0) {
          // Clear (most of a drawn layer): no table to read.
          p[0] = p[1] = p[2] = p[3] = 0.0f;
        } else {
          const float* row = premul + a * 256;
          p[0] = row[r];
          p[1] = row[g];
          p[2] = row[b];
          p[3] = a * (1.0f / 255.0f);
        }
      }
    }
  });
  return out;
}

PixelsNode::PixelsNode(Tile pixels) : Node(pixels.rect.toRect(), {}), pixels_(std::move(pixels)) {}

Tile PixelsNode::evaluate(EvalContext&, const PixelRect& region, std::vector<Tile>&) const {
  return pixels_.view(region);
}

ConstantNode::ConstantNode(Pixel color) : Node(Rect::infinite(), {}), color_(color) {
  // A clear colour has no pixels to compute, however large the extent it is cropped to.
  if (color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0)
    setDomain(PixelRect::none());
}

Tile ConstantNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  if (out.isEmpty())
    return out;
  ctx.countPixels(region.area());
  const Pixel c = color_;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* p = out.row(y);
      for (int i = 0; i < region.width(); ++i) {
        p[i * 4] = c.r;
        p[i * 4 + 1] = c.g;
        p[i * 4 + 2] = c.b;
        p[i * 4 + 3] = c.a;
      }
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
