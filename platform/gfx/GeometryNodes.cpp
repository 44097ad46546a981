#include "platform/gfx/GeometryNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <immintrin.h>

#include "platform/gfx/PixelPair.h"
#include "platform/gfx/Sampling.h"
#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace vidlark::gfx::detail {

namespace {

// The run [first, last) of k in [0, n) where g0 + k dg lies in [lo, hi], from the closed form. The margin taken
// off both ends covers the rounding that stepping g by repeated adds collects along a row (half an ulp of the
// largest |g| a step), so every stepped value in the run is inside too.
std::pair<int, int> insideRun(double g0, double dg, double lo, double hi, int n) {
  const double largest = std::abs(g0) + std::abs(dg) * n + std::max(std::abs(lo), std::abs(hi));
  const double margin = largest * n * 2.5e-16 + 1e-9;
  lo += margin;
  hi -= margin;
  if (!(lo <= hi) || !std::isfinite(g0) || !std::isfinite(dg))
    return {0, 0};
  if (dg == 0)
    return g0 >= lo && g0 <= hi ? std::pair{0, n} : std::pair{0, 0};
  double a = (lo - g0) / dg, b = (hi - g0) / dg;
  if (a > b)
    std::swap(a, b);
  const double first = std::clamp(std::ceil(a), 0.0, double(n)), last = std::clamp(std::floor(b) + 1, 0.0, double(n));
  return first < last ? std::pair{static_cast<int>(first), static_cast<int>(last)} : std::pair{0, 0};
}

bool nearInteger(double v, int* out) {
  const double r = std::round(v);
  if (std::abs(v - r) > 1e-7 || std::abs(r) > PixelRect::kUnbounded)
    return false;
  *out = static_cast<int>(r);
  return true;
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
struct Position {
  double u, v;
};

// n pixels of a row whose four taps all lie inside the tile, two a step, starting at the source position (u, v) in
// tile pixel indices and stepped by (du, dv) a pixel; gives the position after the last one. The same taps,
// weights and fused sums as the per-pixel loop: the position is stepped by one add a pixel, truncated (it is not
// negative here) for the taps and its remainder rounded to float for the weights; one load of eight floats gives a
// tap and its right neighbour. Tap offsets are 32-bit: the caller checks that the tile's floats fit.
VIDLARK_GFX_WIDE Position insideRunWide(const float* data, int stride, Position at, double du, double dv, float* dst,
                                        int n) {
  __m128d p = _mm_set_pd(at.v, at.u);
  const __m128d step = _mm_set_pd(dv, du);
  const __m128i scale = _mm_setr_epi32(4, stride, 4, stride);
  int k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d next = _mm_add_pd(p, step);
    const __m256d both = _mm256_set_m128d(next, p);  // u, v of this pixel and of the next
    const __m128i taps = _mm256_cvttpd_epi32(both);
    // u and v fractions of this pixel and the next, then each half holding one pixel's, so that each weight is
    // spread over its pixel's four lanes without a shuffle across the halves.
    const __m128 uv = _mm256_cvtpd_ps(_mm256_sub_pd(both, _mm256_cvtepi32_pd(taps)));
    const __m256 fractions = _mm256_set_m128(_mm_movehl_ps(uv, uv), uv);
    const __m128i products = _mm_mullo_epi32(taps, scale);
    const long long offsets = _mm_cvtsi128_si64(_mm_hadd_epi32(products, products));
    const float* a = data + static_cast<int>(offsets);
    const float* b = data + static_cast<int>(offsets >> 32);
    // Half a kilobyte ahead along both source rows: measured to keep the loads from waiting on memory.
    _mm_prefetch(reinterpret_cast<const char*>(b + 128), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(b + stride + 128), _MM_HINT_T0);
    const __m256 ax = _mm256_permute_ps(fractions, 0x00), ay = _mm256_permute_ps(fractions, 0x55);
    // This pixel's tap in the low half, the next one's in the high half.
    const __m256 left0 = pixelPair(a, b), right0 = pixelPair(a + 4, b + 4);
    const __m256 left1 = pixelPair(a + stride, b + stride), right1 = pixelPair(a + stride + 4, b + stride + 4);
    const __m256 bottom = _mm256_fmadd_ps(_mm256_sub_ps(right0, left0), ax, left0);
    const __m256 top = _mm256_fmadd_ps(_mm256_sub_ps(right1, left1), ax, left1);
    _mm256_storeu_ps(dst + k * 4, _mm256_fmadd_ps(_mm256_sub_ps(top, bottom), ay, bottom));
    p = _mm_add_pd(next, step);
  }
  if (k < n) {
    const double u = _mm_cvtsd_f64(p), v = _mm_cvtsd_f64(_mm_unpackhi_pd(p, p));
    const int i = static_cast<int>(u), j = static_cast<int>(v);
    const __m128 ax = _mm_set1_ps(static_cast<float>(u - i)), ay = _mm_set1_ps(static_cast<float>(v - j));
    const float* r0 = data + j * stride + i * 4;
    const float* r1 = r0 + stride;
    const __m128 left0 = _mm_loadu_ps(r0), left1 = _mm_loadu_ps(r1);
    const __m128 bottom = _mm_fmadd_ps(_mm_sub_ps(_mm_loadu_ps(r0 + 4), left0), ax, left0);
    const __m128 top = _mm_fmadd_ps(_mm_sub_ps(_mm_loadu_ps(r1 + 4), left1), ax, left1);
    _mm_storeu_ps(dst + k * 4, _mm_fmadd_ps(_mm_sub_ps(top, bottom), ay, bottom));
    p = _mm_add_pd(p, step);
  }
  return {_mm_cvtsd_f64(p), _mm_cvtsd_f64(_mm_unpackhi_pd(p, p))};
}
#endif

}  // namespace

CropNode::CropNode(NodeRef input, const Rect& rect) : PointNode(input->extent().intersected(rect), input), rect_(rect) {
  setDomain(inputs()[0]->domain().intersected(PixelRect::centresInside(rect)));
}

const Node* behindCrops(const Node* n) {
  while (dynamic_cast<const CropNode*>(n) != nullptr)
    n = n->inputs()[0].get();
  return n;
}

ClampNode::ClampNode(NodeRef input) : Node(Rect::infinite(), {std::move(input)}) {}

PixelRect ClampNode::readFor(const PixelRect& domain, const PixelRect& region) {
  if (domain.isEmpty() || region.isEmpty())
    return PixelRect::none();
  return {std::clamp(region.x0, domain.x0, domain.x1 - 1), std::clamp(region.y0, domain.y0, domain.y1 - 1),
          std::clamp(region.x1, domain.x0 + 1, domain.x1), std::clamp(region.y1, domain.y0 + 1, domain.y1)};
}

PixelRect ClampNode::inputRegion(std::size_t, const PixelRect& region) const {
  return readFor(inputs()[0]->domain(), region);
}

Tile ClampNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  if (src.rect.contains(region))
    return src.view(region);
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const PixelRect s = src.rect;
  // Columns left of the source, over it, right of it.
  const int a = std::clamp(s.x0, region.x0, region.x1), b = std::clamp(s.x1, region.x0, region.x1);
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const float* srcRow = src.row(std::clamp(y, s.y0, s.y1 - 1));
      float* dst = out.row(y);
      const float* left = srcRow;
      const float* right = srcRow + static_cast<std::ptrdiff_t>(s.width() - 1) * 4;
      for (int x = region.x0; x < a; ++x)
        std::memcpy(dst + (x - region.x0) * 4, left, sizeof(float) * 4);
      if (b > a) {
        std::memcpy(dst + (a - region.x0) * 4, srcRow + (a - s.x0) * 4,
                    sizeof(float) * 4 * static_cast<std::size_t>(b - a));
      }
      for (int x = b; x < region.x1; ++x)
        std::memcpy(dst + (x - region.x0) * 4, right, sizeof(float) * 4);
    }
  });
  return out;
}

RowTileNode::RowTileNode(NodeRef input) : Node(Rect::infinite(), {std::move(input)}) {
  const PixelRect d = inputs()[0]->domain();
  setDomain(d.isEmpty() ? PixelRect::none() : PixelRect{d.x0, -PixelRect::kUnbounded, d.x1, PixelRect::kUnbounded});
}

int RowTileNode::sourceRow(int y) const {
  const PixelRect d = inputs()[0]->domain();
  const int h = d.height();
  const int m = (y - d.y0) % h;
  return d.y0 + (m < 0 ? m + h : m);
}

PixelRect RowTileNode::inputRegion(std::size_t, const PixelRect& region) const {
  const PixelRect d = inputs()[0]->domain();
  if (d.isEmpty() || region.isEmpty())
    return PixelRect::none();
  const int a = sourceRow(region.y0);
  // Without a wrap inside the region the rows are one run of the input; else the whole period is read.
  const bool oneRun = region.height() <= d.y1 - a;
  return PixelRect{region.x0, oneRun ? a : d.y0, region.x1, oneRun ? a + region.height() : d.y1}.intersected(d);
}

Tile RowTileNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  const int a = sourceRow(region.y0);
  if (src.rect.y0 <= a && a + region.height() <= src.rect.y1)
    return src.shifted(0, region.y0 - a).view(region);  // whole rows of one run: shared, not copied
  Tile out = ctx.allocateCleared(region);
  ctx.countPixels(region.area());
  const PixelRect cols = src.rect.intersected({region.x0, src.rect.y0, region.x1, src.rect.y1});
  if (cols.isEmpty())
    return out;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int sy = sourceRow(y);
      if (sy < src.rect.y0 || sy >= src.rect.y1)
        continue;
      std::memcpy(out.at(cols.x0, y), src.at(cols.x0, sy), sizeof(float) * 4 * static_cast<std::size_t>(cols.width()));
    }
  });
  return out;
}

AffineNode::AffineNode(NodeRef input, const Affine& transform)
    : Node(transform.mapRect(input->extent()), {input}), transform_(transform), inverse_(transform.inverted()) {
  int dx = 0, dy = 0;
  if (wholePixelShift(&dx, &dy))
    setDomain(inputs()[0]->domain().translated(dx, dy));
}

bool AffineNode::wholePixelMove(const Affine& transform, int* dx, int* dy) {
  return transform.isTranslation() && nearInteger(transform.tx, dx) && nearInteger(transform.ty, dy);
}

bool AffineNode::finishesRows() const {
  int dx = 0, dy = 0;
  return !wholePixelShift(&dx, &dy);
}

PixelRect AffineNode::inputRegion(std::size_t, const PixelRect& region) const {
  int dx = 0, dy = 0;
  if (wholePixelShift(&dx, &dy))
    return region.translated(-dx, -dy);
  if (!transform_.isInvertible())
    return PixelRect::none();
  return PixelRect::coveringPixels(inverse_.mapRect(region.toRect())).grownBy(1, 1);
}

Tile AffineNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  int dx = 0, dy = 0;
  if (wholePixelShift(&dx, &dy))
    return src.shifted(dx, dy).view(region);
  if (src.isEmpty() || !transform_.isInvertible())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const Affine& inv = inverse_;
  const int w = src.rect.width(), h = src.rect.height();
  if (inv.b == 0 && inv.c == 0) {
    // Separable: each output column reads the same two source columns with the same weights, each row the same two
    // rows. Taps outside the source get weight 0 (transparent).
    struct Tap {
      int i0, i1;
      float w0, w1;
    };
    auto taps = [](int n, int first, double scale, double offset, int origin) {
      std::vector<Tap> t(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        const double u = scale * (first + k + 0.5) + offset - 0.5 - origin;
        const double fu = std::clamp(std::floor(u), -2.0, double(1 << 29));
        const float f = static_cast<float>(std::clamp(u - fu, 0.0, 1.0));
        const int i = static_cast<int>(fu);
        t[static_cast<std::size_t>(k)] = Tap{i, i + 1, 1 - f, f};
      }
      return t;
    };
    std::vector<Tap> cols = taps(region.width(), region.x0, inv.a, inv.tx, src.rect.x0);
    std::vector<Tap> rows = taps(region.height(), region.y0, inv.d, inv.ty, src.rect.y0);
    auto fix = [](std::vector<Tap>& t, int n) {
      for (Tap& tap : t) {
        if (tap.i0 < 0 || tap.i0 >= n)
          tap.w0 = 0;
        if (tap.i1 < 0 || tap.i1 >= n)
          tap.w1 = 0;
        tap.i0 = std::clamp(tap.i0, 0, n - 1);
        tap.i1 = std::clamp(tap.i1, 0, n - 1);
      }
    };
    fix(cols, w);
    fix(rows, h);
    ctx.parallelRows(region, [&](int y0, int y1) {
      RowTarget target(ctx, out);
      for (int y = y0; y < y1; ++y) {
        const Tap& ry = rows[static_cast<std::size_t>(y - region.y0)];
        float* dst = target.row(y);
        if (ry.w0 == 0 && ry.w1 == 0) {
          std::memset(dst, 0, sizeof(float) * 4 * static_cast<std::size_t>(region.width()));
          ctx.finishRow(dst, region.x0, y, region.width());
          continue;
        }
        const float* r0 = src.data + static_cast<std::ptrdiff_t>(ry.i0) * src.stride;
        const float* r1 = src.data + static_cast<std::ptrdiff_t>(ry.i1) * src.stride;
        const Tap* taps = cols.data();
        const int n = region.width();
        const float w0 = ry.w0, w1 = ry.w1;
        simdDispatch([=]() VIDLARK_GFX_BODY {
          for (int k = 0; k < n; ++k) {
            const Tap& cx = taps[k];
            const F4 bottom = load4(r0 + cx.i0 * 4) * cx.w0 + load4(r0 + cx.i1 * 4) * cx.w1;
            const F4 top = load4(r1 + cx.i0 * 4) * cx.w0 + load4(r1 + cx.i1 * 4) * cx.w1;
            store4(dst + k * 4, bottom * w0 + top * w1);
          }
        });
        ctx.finishRow(dst, region.x0, y, n);
      }
    });
    return out;
  }
  ctx.parallelRows(region, [&](int y0, int y1) {
    RowTarget target(ctx, out);
    for (int y = y0; y < y1; ++y) {
      float* dst = target.row(y);
      sampleRow(src, y, region.x0, region.width(), dst);
      ctx.finishRow(dst, region.x0, y, region.width());
    }
  });
  return out;
}

void AffineNode::sampleRow(const Tile& src, int y, int x0, int n, float* dst) const {
  const Affine& inv = inverse_;
  const int w = src.rect.width(), h = src.rect.height();
  // The wide run's tap offsets are 32-bit.
  [[maybe_unused]] const bool pairs =
      wideLoops() && static_cast<double>(src.stride) * (h + 1) < static_cast<double>(std::numeric_limits<int>::max());
  const double py = y + 0.5;
  const double px0 = x0 + 0.5;
  // Source position in the tile's pixel-index space (centres at whole numbers), stepped along the row.
  const double u0 = inv.a * px0 + inv.c * py + inv.tx - 0.5 - src.rect.x0;
  const double v0 = inv.b * px0 + inv.d * py + inv.ty - 0.5 - src.rect.y0;
  const double du = inv.a, dv = inv.b;
  const Tile* tile = &src;
  const float* data = src.data;
  const std::ptrdiff_t stride = src.stride;
  // All four taps lie inside where 0 <= u < w - 1 and 0 <= v < h - 1: that run of the row needs no checks, and
  // there u, v >= 0, so truncation is the floor.
  const auto [ua, ub] = insideRun(u0, du, 0, w - 1, n);
  const auto [va, vb] = insideRun(v0, dv, 0, h - 1, n);
  const int first = std::max(ua, va), last = std::max(first, std::min(ub, vb));
  simdDispatch([=]() VIDLARK_GFX_BODY {
    double u = u0, v = v0;
    auto inside = [&](int k, double fu, double fv) VIDLARK_GFX_BODY {
      const int i = static_cast<int>(fu), j = static_cast<int>(fv);
      const float ax = static_cast<float>(u - fu), ay = static_cast<float>(v - fv);
      const float* r0 = data + static_cast<std::ptrdiff_t>(j) * stride + i * 4;
      const float* r1 = r0 + stride;
      const F4 bottom = load4(r0) + (load4(r0 + 4) - load4(r0)) * ax;
      const F4 top = load4(r1) + (load4(r1 + 4) - load4(r1)) * ax;
      store4(dst + k * 4, bottom + (top - bottom) * ay);
    };
    auto checked = [&](int k) VIDLARK_GFX_BODY {
      const double fu = std::floor(u), fv = std::floor(v);
      if (fu >= 0 && fv >= 0 && fu < w - 1 && fv < h - 1)
        inside(k, fu, fv);
      else
        store4(dst + k * 4, sampleBilinear(*tile, u + 0.5 + tile->rect.x0, v + 0.5 + tile->rect.y0));
    };
    int k = 0;
    for (; k < first; ++k, u += du, v += dv)
      checked(k);
#if VIDLARK_GFX_HAS_WIDE_LOOPS
    if (pairs && last > first) {
      const Position end = insideRunWide(data, static_cast<int>(stride), {u, v}, du, dv, dst + first * 4, last - first);
      u = end.u;
      v = end.v;
      k = last;
    }
#endif
    for (; k < last; ++k, u += du, v += dv)
      inside(k, static_cast<double>(static_cast<int>(u)), static_cast<double>(static_cast<int>(v)));
    for (; k < n; ++k, u += du, v += dv)
      checked(k);
  });
}

Point Homography::map(const Point& p) const {
  const double w = m[6] * p.x + m[7] * p.y + m[8];
  if (w == 0)
    return {1e300, 1e300};
  return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

Homography Homography::inverted() const {
  const auto& a = m;
  Homography r;
  r.m = {a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
         a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
         a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
  const double det = a[0] * r.m[0] + a[1] * r.m[3] + a[2] * r.m[6];
  if (std::abs(det) < 1e-300)
    return {};
  for (double& v : r.m)
    v /= det;
  return r;
}

Homography Homography::rectToQuad(const Rect& r, const std::array<Point, 4>& q) {
  // Unit square to quad (the classic construction), after the rectangle has been mapped onto the unit square.
  const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
  const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
  const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
  double a, b, c, d, e, f, g = 0, h = 0;
  const double den = dx1 * dy2 - dx2 * dy1;
  if ((dx3 == 0 && dy3 == 0) || den == 0) {
    a = x1 - x0;
    b = x3 - x0;
    c = x0;
    d = y1 - y0;
    e = y3 - y0;
    f = y0;
  } else {
    g = (dx3 * dy2 - dx2 * dy3) / den;
    h = (dx1 * dy3 - dx3 * dy1) / den;
    a = x1 - x0 + g * x1;
    b = x3 - x0 + h * x3;
    c = x0;
    d = y1 - y0 + g * y1;
    e = y3 - y0 + h * y3;
    f = y0;
  }
  // Rectangle to unit square: u = (x - r.x) / r.width, v = (y - r.y) / r.height.
  const double sx = r.width > 0 ? 1.0 / r.width : 0, sy = r.height > 0 ? 1.0 / r.height : 0;
  const double ox = -r.x * sx, oy = -r.y * sy;
  Homography out;
  out.m = {a * sx, b * sy, a * ox + b * oy + c, d * sx, e * sy, d * ox + e * oy + f,
           g * sx, h * sy, g * ox + h * oy + 1};
  return out;
}

PerspectiveNode::PerspectiveNode(NodeRef input, const std::array<Point, 4>& quad)
    : Node(input->extent().isEmpty() ? Rect::null() : boundsOf(quad), {input}), quad_(quad) {
  forward_ = Homography::rectToQuad(inputs()[0]->extent(), quad);
  inverse_ = forward_.inverted();
}

PixelRect PerspectiveNode::inputRegion(std::size_t, const PixelRect& region) const {
  const Rect r = region.toRect();
  const Point corners[4] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Point& c : corners) {
    const auto& m = inverse_.m;
    if (m[6] * c.x + m[7] * c.y + m[8] <= 0)
      return inputs()[0]->domain();  // crosses the horizon: take it all
    const Point p = inverse_.map(c);
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  return PixelRect::coveringPixels({x0, y0, x1 - x0, y1 - y0}).grownBy(2, 2);
}

namespace {

// The run [first, last) of k in [0, n) where c0 + c1 k >= 0, one pixel narrower at a bound that falls inside the
// row, so that the rounding of the bound itself cannot let in a pixel outside it.
std::pair<int, int> nonNegativeRun(double c0, double c1, int n) {
  if (!std::isfinite(c0) || !std::isfinite(c1))
    return {0, 0};
  if (c1 == 0)
    return c0 >= 0 ? std::pair{0, n} : std::pair{0, 0};
  const double t = -c0 / c1;
  if (c1 > 0)
    return {static_cast<int>(std::clamp(std::ceil(t) + 1, 0.0, double(n))), n};
  return {0, static_cast<int>(std::clamp(std::floor(t), 0.0, double(n)))};
}

// The run of a row of n pixels whose source points (hx + k dx, hy + k dy) / (hw + k dw), stepped as the row loop
// steps them, all lie in [lo.x, hi.x] x [lo.y, hi.y]; empty unless hw + k dw stays clearly positive along the row.
// Where w > 0 each bound is a linear condition on k (x >= lo.x is hx - lo.x hw >= 0), so the run has a closed
// form; the bounds are drawn in by more than the stepping and the divide can move a point, so every stepped point
// in the run is inside too.
std::pair<int, int> projectedRun(double hx, double hy, double hw, double dx, double dy, double dw, Point lo, Point hi,
                                 int n) {
  const double wEnd = hw + dw * n;
  const double wMin = std::min(hw, wEnd), wMax = std::max(hw, wEnd);
  const double reach = std::max({std::abs(lo.x), std::abs(lo.y), std::abs(hi.x), std::abs(hi.y)}) + 1;
  const double hMax = std::max({std::abs(hx), std::abs(hx + dx * n), std::abs(hy), std::abs(hy + dy * n)});
  if (!(wMin > 1e-9 * wMax) || !std::isfinite(hMax) || !std::isfinite(reach))
    return {0, 0};
  // A few ulps a step of the largest homogeneous value, seen through the smallest w, with room to spare.
  const double margin = 1e-9 + 1e-13 * (n + 1) * (hMax + reach * wMax) / wMin;
  lo.x += margin;
  lo.y += margin;
  hi.x -= margin;
  hi.y -= margin;
  if (!(lo.x <= hi.x && lo.y <= hi.y))
    return {0, 0};
  const std::pair<int, int> runs[4] = {
      nonNegativeRun(hx - lo.x * hw, dx - lo.x * dw, n), nonNegativeRun(hi.x * hw - hx, hi.x * dw - dx, n),
      nonNegativeRun(hy - lo.y * hw, dy - lo.y * dw, n), nonNegativeRun(hi.y * hw - hy, hi.y * dw - dy, n)};
  int first = 0, last = n;
  for (const auto& [a, b] : runs) {
    first = std::max(first, a);
    last = std::min(last, b);
  }
  return first < last ? std::pair{first, last} : std::pair{0, 0};
}

// One pixel of the unchecked run: sampleBilinearInside's sums at (hx, hy) / hw, whose u and v are not below 0,
// so truncation is the floor.
inline void samplePoint(double hx, double hy, double hw, const float* data, std::ptrdiff_t stride, double ox, double oy,
                        float* dst) {
  const double inv = 1 / hw;
  const double u = hx * inv - 0.5 - ox, v = hy * inv - 0.5 - oy;
  const int i = static_cast<int>(u), j = static_cast<int>(v);
  const float ax = static_cast<float>(u - i), ay = static_cast<float>(v - j);
  const float* r0 = data + static_cast<std::ptrdiff_t>(j) * stride + i * 4;
  const float* r1 = r0 + stride;
  const F4 bottom = load4(r0) * (1 - ax) + load4(r0 + 4) * ax;
  const F4 top = load4(r1) * (1 - ax) + load4(r1 + 4) * ax;
  store4(dst, bottom * (1 - ay) + top * ay);
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// The unchecked run four pixels a step: the divides and the coordinates four at a time, then two pixels to a
// register. Built for AVX2 without FMA, and the points stepped one by one as the pixel loop steps them, so every
// value rounds as samplePoint's. Returns where it stopped (a multiple of four pixels past k); hx, hy and hw are
// stepped to there. The tile's offsets must fit in 32 bits.
__attribute__((target("avx2"))) int sampleRunWide(int k, int last, double& hx, double& hy, double& hw, double dx,
                                                  double dy, double dw, const float* data, std::ptrdiff_t stride,
                                                  double ox, double oy, float* dst) {
  const __m256d one = _mm256_set1_pd(1), half = _mm256_set1_pd(0.5);
  const __m256d vox = _mm256_set1_pd(ox), voy = _mm256_set1_pd(oy);
  const __m128i vstride = _mm_set1_epi32(static_cast<int>(stride));
  const __m128 onef = _mm_set1_ps(1);
  // Pixel p's weight in all four lanes of the low half, pixel p + 1's in the high half.
  const __m256i pair0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), pair1 = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
  for (; k + 4 <= last; k += 4) {
    // Four steps of each, gathered into registers.
    const double x0 = hx, x1 = x0 + dx, x2 = x1 + dx, x3 = x2 + dx;
    const double y0 = hy, y1 = y0 + dy, y2 = y1 + dy, y3 = y2 + dy;
    const double w0 = hw, w1 = w0 + dw, w2 = w1 + dw, w3 = w2 + dw;
    hx = x3 + dx;
    hy = y3 + dy;
    hw = w3 + dw;
    const __m256d xs = _mm256_setr_pd(x0, x1, x2, x3), ys = _mm256_setr_pd(y0, y1, y2, y3);
    const __m256d ws = _mm256_setr_pd(w0, w1, w2, w3);
    const __m256d inv = _mm256_div_pd(one, ws);
    const __m256d u = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(xs, inv), half), vox);
    const __m256d v = _mm256_sub_pd(_mm256_sub_pd(_mm256_mul_pd(ys, inv), half), voy);
    const __m128i i = _mm256_cvttpd_epi32(u), j = _mm256_cvttpd_epi32(v);
    const __m128 ax = _mm256_cvtpd_ps(_mm256_sub_pd(u, _mm256_cvtepi32_pd(i)));
    const __m128 ay = _mm256_cvtpd_ps(_mm256_sub_pd(v, _mm256_cvtepi32_pd(j)));
    alignas(16) int offsets[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets),
                    _mm_add_epi32(_mm_mullo_epi32(j, vstride), _mm_slli_epi32(i, 2)));
    const __m256 ax8 = _mm256_set_m128(ax, ax), ay8 = _mm256_set_m128(ay, ay);
    const __m256 bx8 = _mm256_set_m128(_mm_sub_ps(onef, ax), _mm_sub_ps(onef, ax));
    const __m256 by8 = _mm256_set_m128(_mm_sub_ps(onef, ay), _mm_sub_ps(onef, ay));
    for (int p = 0; p < 4; p += 2) {
      const __m256i pick = p == 0 ? pair0 : pair1;
      const float* a0 = data + offsets[p];
      const float* b0 = data + offsets[p + 1];
      // Left taps of both pixels, then right taps.
      const __m256 left0 = pixelPair(a0, b0), right0 = pixelPair(a0 + 4, b0 + 4);
      const __m256 left1 = pixelPair(a0 + stride, b0 + stride), right1 = pixelPair(a0 + stride + 4, b0 + stride + 4);
      const __m256 wl = _mm256_permutevar8x32_ps(bx8, pick), wr = _mm256_permutevar8x32_ps(ax8, pick);
      const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(left0, wl), _mm256_mul_ps(right0, wr));
      const __m256 top = _mm256_add_ps(_mm256_mul_ps(left1, wl), _mm256_mul_ps(right1, wr));
      const __m256 wb = _mm256_permutevar8x32_ps(by8, pick), wt = _mm256_permutevar8x32_ps(ay8, pick);
      _mm256_storeu_ps(dst + (k + p) * 4, _mm256_add_ps(_mm256_mul_ps(bottom, wb), _mm256_mul_ps(top, wt)));
    }
  }
  return k;
}
#endif

}  // namespace

Tile PerspectiveNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>& inputs) const {
  const Tile& src = inputs[0];
  if (src.isEmpty())
    return {};
  Tile out = ctx.allocate(region);
  ctx.countPixels(region.area());
  const Rect inExtent = this->inputs()[0]->extent();
  const double ex0 = inExtent.minX() - 0.5, ex1 = inExtent.maxX() + 0.5;
  const double ey0 = inExtent.minY() - 0.5, ey1 = inExtent.maxY() + 0.5;
  // Where a point also has all four taps inside the tile (u = x - 0.5 - x0 in [0, w - 1), v likewise), the sample
  // needs no checks.
  const Point lo{std::max(ex0, src.rect.x0 + 0.5), std::max(ey0, src.rect.y0 + 0.5)};
  const Point hi{std::min(ex1, src.rect.x1 - 0.5), std::min(ey1, src.rect.y1 - 0.5)};
  const auto& m = inverse_.m;
  const double dx = m[0], dy = m[3], dw = m[6];
  const float* data = src.data;
  const std::ptrdiff_t stride = src.stride;
  const double ox = src.rect.x0, oy = src.rect.y0;
  // The wide run's offsets are 32-bit.
  const bool wide = wideLoops() && static_cast<double>(src.rect.height() + 1) * static_cast<double>(stride) < 2e9;
  ctx.parallelRows(region, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      float* dst = out.row(y);
      // The homogeneous source point is linear along the row: stepped, with one division per pixel.
      const double cx = region.x0 + 0.5, cy = y + 0.5;
      const double hx0 = m[0] * cx + m[1] * cy + m[2];
      const double hy0 = m[3] * cx + m[4] * cy + m[5];
      const double hw0 = m[6] * cx + m[7] * cy + m[8];
      const int n = region.width();
      const auto [first, last] = projectedRun(hx0, hy0, hw0, m[0], m[3], m[6], lo, hi, n);
      double hx = hx0, hy = hy0, hw = hw0;
      const auto checked = [&](int k) {
        const double inv = hw == 0 ? 0 : 1 / hw;
        const double px = hw == 0 ? 1e300 : hx * inv, py = hw == 0 ? 1e300 : hy * inv;
        // Only points that come from inside the source's extent; the rest of the bounding box is transparent.
        if (!(px >= ex0 && px <= ex1 && py >= ey0 && py <= ey1))
          store4(dst + k * 4, splat(0));
        else
          store4(dst + k * 4, sampleBilinearInside(src, px, py));
      };
      int k = 0;
      for (; k < first; ++k, hx += dx, hy += dy, hw += dw)
        checked(k);
#if VIDLARK_GFX_HAS_WIDE_LOOPS
      if (wide)
        k = sampleRunWide(k, last, hx, hy, hw, dx, dy, dw, data, stride, ox, oy, dst);
#endif
      for (; k < last; ++k, hx += dx, hy += dy, hw += dw)
        samplePoint(hx, hy, hw, data, stride, ox, oy, dst + k * 4);
      for (; k < n; ++k, hx += dx, hy += dy, hw += dw)
        checked(k);
    }
  });
  return out;
}

}  // namespace vidlark::gfx::detail
