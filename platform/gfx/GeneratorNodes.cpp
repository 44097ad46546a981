#include "platform/gfx/GeneratorNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

// The two-pixel vectors of the blend loop stay inside always-inlined helpers and the loop itself; no call passes
// one, so the differing conventions of the wide and baseline copies do not matter.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vidlark::gfx::detail {

namespace {

std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Where m pixels of a radial gradient's row lie in its mix, from the first one's column relative to the centre: the
// same sums for every row that the gradient fills or blends (the loop runs in vector form).
struct MixPositions {
  float r0;
  float invSpan;  // 0 for equal radii, which are a step at r0
  bool step;
  float ddy2;  // the row's distance from the centre, squared
  // Distances in single precision, relative to the centre, so that frame-sized coordinates lose nothing.
  MixPositions(double radius0, double radius1, double centreY, int y)
      : r0(static_cast<float>(radius0)),
        invSpan(radius1 - radius0 == 0 ? 0.0f : static_cast<float>(1.0 / (radius1 - radius0))),
        step(radius1 - radius0 == 0),
        ddy2(static_cast<float>(y + 0.5 - centreY) * static_cast<float>(y + 0.5 - centreY)) {}
  VIDLARK_GFX_BODY void operator()(float firstX, int m, float* __restrict tp) const {
#pragma GCC ivdep
    for (int i = 0; i < m; ++i) {
      const float ddx = firstX + static_cast<float>(i);
      const float dist = std::sqrt(ddx * ddx + ddy2);
      tp[i] = step ? (dist < r0 ? 0.0f : 1.0f) : std::clamp((dist - r0) * invSpan, 0.0f, 1.0f);
    }
  }
};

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
    : Node(Rect::infinite(), {}), p0_(p0), p1_(p1), c0_(straight0), c1_(straight1) {
  // Beyond the end whose colour is clear every pixel is transparent. Pixel centres at i + 0.5 reach t = 1 (or 0)
  // from the row or column ceil(end - 0.5) on; one more is kept so that rounding never cuts a visible pixel.
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  auto cut = [](double end) {
    return std::clamp(std::ceil(end - 0.5) + 1, double(-PixelRect::kUnbounded), double(PixelRect::kUnbounded));
  };
  PixelRect d = PixelRect::unbounded();
  const bool clear0 = c0_.a == 0, clear1 = c1_.a == 0;
  if (dx == 0 && dy != 0 && std::isfinite(p0.y) && std::isfinite(p1.y)) {
    // Rows past the clear end: above it when it is the upper end, below it when it is the lower one.
    if (clear1)
      (dy > 0 ? d.y1 : d.y0) = static_cast<int>(dy > 0 ? cut(p1.y) : -cut(-p1.y));
    if (clear0)
      (dy > 0 ? d.y0 : d.y1) = static_cast<int>(dy > 0 ? -cut(-p0.y) : cut(p0.y));
  } else if (dy == 0 && dx != 0 && std::isfinite(p0.x) && std::isfinite(p1.x)) {
    if (clear1)
      (dx > 0 ? d.x1 : d.x0) = static_cast<int>(dx > 0 ? cut(p1.x) : -cut(-p1.x));
    if (clear0)
      (dx > 0 ? d.x0 : d.x1) = static_cast<int>(dx > 0 ? -cut(-p0.x) : cut(p0.x));
  }
  setDomain(d.isEmpty() ? PixelRect::none() : d);
}

Tile LinearGradientNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const int n = region.width();
  if (p1_.y == p0_.y && p1_.x != p0_.x) {
    // Down the columns nothing changes: one row worked out, copied to the others.
    float* first = out.row(region.y0);
    fillRow(first, region.x0, region.y0, n);
    ctx.parallelRows({region.x0, region.y0 + 1, region.x1, region.y1}, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y)
        std::memcpy(out.row(y), first, sizeof(float) * 4 * static_cast<std::size_t>(n));
    });
    return out;
  }
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      fillRow(out.row(y), region.x0, y, n);
  });
  return out;
}

void LinearGradientNode::fillRow(float* p, int x0, int y, int n) const {
  const double dx = p1_.x - p0_.x, dy = p1_.y - p0_.y;
  const double len2 = dx * dx + dy * dy;
  const double kx = len2 > 0 ? dx / len2 : 0, ky = len2 > 0 ? dy / len2 : 0;
  const double base = (y + 0.5 - p0_.y) * ky;
  auto t = [&](int x) { return len2 > 0 ? std::clamp((x + 0.5 - p0_.x) * kx + base, 0.0, 1.0) : 0.0; };
  if (kx != 0) {
    for (int i = 0; i < n; ++i)
      fillMix(p + static_cast<std::ptrdiff_t>(i) * 4, c0_, c1_, static_cast<float>(t(x0 + i)));
    return;
  }
  // Along the row nothing changes: one colour, laid along it.
  alignas(16) float c[4];
  fillMix(c, c0_, c1_, static_cast<float>(t(x0)));
  const float r = c[0], g = c[1], b = c[2], a = c[3];
  simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < n; ++i) {
      p[4 * i] = r;
      p[4 * i + 1] = g;
      p[4 * i + 2] = b;
      p[4 * i + 3] = a;
    }
  });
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
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      fillRow(out.row(y), region.x0, y, region.width());
  });
  return out;
}

namespace {

enum class Mix { fill, over, screen };

// A radial gradient's colours over columns [from, to) of a row (d is the row's column x0), in blocks whose mix
// positions are worked out first, then the pixels two at a time, each lane's sums as one pixel's alone: written
// (fill) or blended onto what d holds.
template <Mix kMix>
void mixRun(const MixPositions& positions, const Pixel& from0, const Pixel& to1, double centreX, int x0, float* d,
            int from, int to) {
  const F4 c0{from0.r, from0.g, from0.b, from0.a};
  const F4 dc{to1.r - from0.r, to1.g - from0.g, to1.b - from0.b, to1.a - from0.a};
  constexpr int kBlock = 64;
  alignas(64) float ts[kBlock];
  for (int b0 = from; b0 < to; b0 += kBlock) {
    const int m = std::min(kBlock, to - b0);
    const float firstX = static_cast<float>(x0 + b0 + 0.5 - centreX);
    float* __restrict tp = ts;
    float* row = d + static_cast<std::ptrdiff_t>(b0) * 4;
    simdDispatch([=]() VIDLARK_GFX_BODY {
      positions(firstX, m, tp);
      const F8 c0x2{c0[0], c0[1], c0[2], c0[3], c0[0], c0[1], c0[2], c0[3]};
      const F8 dcx2{dc[0], dc[1], dc[2], dc[3], dc[0], dc[1], dc[2], dc[3]};
      const F8 ones{1, 1, 1, 1, 1, 1, 1, 1};
      int i = 0;
      for (; i + 2 <= m; i += 2) {
        const F8 c = c0x2 + dcx2 * F8{tp[i], tp[i], tp[i], tp[i], tp[i + 1], tp[i + 1], tp[i + 1], tp[i + 1]};
        const F8 s = c * __builtin_shuffle(c, ones, I8{3, 3, 3, 8, 7, 7, 7, 8});
        if constexpr (kMix == Mix::fill) {
          store8(row + i * 4, s);
        } else {
          const F8 under = load8(row + i * 4);
          store8(row + i * 4, kMix == Mix::over ? s + under * (1 - alphaLanes(s)) : s + under - s * under);
        }
      }
      for (; i < m; ++i) {
        const F4 c = c0 + dc * tp[i];
        const F4 s = c * F4{c[3], c[3], c[3], 1.0f};
        if constexpr (kMix == Mix::fill) {
          store4(row + i * 4, s);
        } else {
          const F4 under = load4(row + i * 4);
          store4(row + i * 4, kMix == Mix::over ? s + under * (1 - s[3]) : s + under - s * under);
        }
      }
    });
  }
}

}  // namespace

void RadialGradientNode::fillRow(float* p, int x0, int y, int n) const {
  mixRun<Mix::fill>(MixPositions(r0_, r1_, c_.y, y), c0_, c1_, c_.x, x0, p, 0, n);
}

void RadialGradientNode::blendRow(float* d, int x0, int y, int n, bool over) const {
  // Columns that can be lit: within the outer radius (and a pixel more, for rounding) when the colour past it is
  // clear; all of them otherwise.
  const double outer = std::max(std::abs(r0_), std::abs(r1_));
  const Pixel& outside = r1_ >= r0_ ? c1_ : c0_;
  int from = 0, to = n;
  if (outside.a == 0 && std::isfinite(outer)) {
    const double dy = std::abs(y + 0.5 - c_.y);
    const double reach = outer + 1;
    if (dy > reach)
      return;
    const double half = std::sqrt(reach * reach - dy * dy) + 1;
    from = static_cast<int>(std::clamp(std::floor(c_.x - half - 0.5 - x0), 0.0, double(n)));
    to = static_cast<int>(std::clamp(std::ceil(c_.x + half + 0.5 - x0), double(from), double(n)));
  }
  const MixPositions positions(r0_, r1_, c_.y, y);
  if (over)
    mixRun<Mix::over>(positions, c0_, c1_, c_.x, x0, d, from, to);
  else
    mixRun<Mix::screen>(positions, c0_, c1_, c_.x, x0, d, from, to);
}

}  // namespace vidlark::gfx::detail
