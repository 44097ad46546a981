#include "platform/gfx/GeneratorNodes.h"

#include <algorithm>
#include <cmath>

namespace vidlark::gfx::detail {

namespace {

std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

void fillMix(float* p, const Pixel& c0, const Pixel& c1, float t) {
  const float a = c0.a + (c1.a - c0.a) * t;
  p[0] = (c0.r + (c1.r - c0.r) * t) * a;
  p[1] = (c0.g + (c1.g - c0.g) * t) * a;
  p[2] = (c0.b + (c1.b - c0.b) * t) * a;
  p[3] = a;
}

}  // namespace

Pixel RandomNode::valueAt(int i, int j) {
  const std::uint64_t key =
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
  const std::uint64_t h = mix64(key + 0x9e3779b97f4a7c15ULL);
  constexpr float kScale = 1.0f / 65536.0f;
  return {static_cast<float>(h & 0xffff) * kScale, static_cast<float>((h >> 16) & 0xffff) * kScale,
          static_cast<float>((h >> 32) & 0xffff) * kScale, static_cast<float>((h >> 48) & 0xffff) * kScale};
}

Tile RandomNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* p = out.row(y);
      for (int x = region.x0; x < region.x1; ++x, p += 4) {
        const Pixel v = valueAt(x, y);
        p[0] = v.r;
        p[1] = v.g;
        p[2] = v.b;
        p[3] = v.a;
      }
    }
  });
  return out;
}

LinearGradientNode::LinearGradientNode(Point p0, Point p1, Pixel straight0, Pixel straight1)
    : Node(Rect::infinite(), {}), p0_(p0), p1_(p1), c0_(straight0), c1_(straight1) {}

Tile LinearGradientNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const double dx = p1_.x - p0_.x, dy = p1_.y - p0_.y;
  const double len2 = dx * dx + dy * dy;
  const double kx = len2 > 0 ? dx / len2 : 0, ky = len2 > 0 ? dy / len2 : 0;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* p = out.row(y);
      const double base = (y + 0.5 - p0_.y) * ky;
      for (int x = region.x0; x < region.x1; ++x, p += 4) {
        const double t = len2 > 0 ? std::clamp((x + 0.5 - p0_.x) * kx + base, 0.0, 1.0) : 0.0;
        fillMix(p, c0_, c1_, static_cast<float>(t));
      }
    }
  });
  return out;
}

RadialGradientNode::RadialGradientNode(Point center, double r0, double r1, Pixel straight0, Pixel straight1)
    : Node(Rect::infinite(), {}), c_(center), r0_(r0), r1_(r1), c0_(straight0), c1_(straight1) {
  const double outer = std::max(std::abs(r0), std::abs(r1));
  const Pixel& outside = r1 >= r0 ? c1_ : c0_;
  if (outside.a == 0 && std::isfinite(outer)) {
    setDomain(PixelRect::coveringPixels({c_.x - outer, c_.y - outer, 2 * outer, 2 * outer}).grownBy(1, 1));
  }
}

Tile RadialGradientNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const double span = r1_ - r0_;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* p = out.row(y);
      const double ddy = y + 0.5 - c_.y;
      for (int x = region.x0; x < region.x1; ++x, p += 4) {
        const double ddx = x + 0.5 - c_.x;
        const double d = std::sqrt(ddx * ddx + ddy * ddy);
        double t;
        if (span == 0) {
          t = d < r0_ ? 0.0 : 1.0;
        } else {
          t = std::clamp((d - r0_) / span, 0.0, 1.0);
        }
        fillMix(p, c0_, c1_, static_cast<float>(t));
      }
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
