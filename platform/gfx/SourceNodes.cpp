#include "platform/gfx/SourceNodes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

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

// One BGRA8 pixel into the working space.
inline void decodePixel(const std::uint8_t* src, float* p, const float* lin, const float* premul) {
  const std::uint8_t b = src[0], g = src[1], r = src[2], a = src[3];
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

void decodeRow(const std::uint8_t* src, float* dst, int n, const float* lin, const float* premul) {
  for (int i = 0; i < n; ++i)
    decodePixel(src + i * 4, dst + i * 4, lin, premul);
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// Eight pixels a step where all eight are clear (most of a drawn layer) or all opaque (a camera picture): the table
// is read by gathers and the channels transposed into RGBA floats, or without gathers pixel by pixel. Other runs
// take the pixel path, so the values are the same to the bit.
VIDLARK_GFX_WIDE void decodeRowWide(const std::uint8_t* src, float* dst, int n, const float* lin, const float* premul,
                                    bool gathers) {
  const __m256i low = _mm256_set1_epi32(0xff);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const __m256 one = _mm256_set1_ps(1.0f);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    float* p = dst + i * 4;
    if (_mm256_testz_si256(px, px)) {
      const __m256 zero = _mm256_setzero_ps();
      _mm256_storeu_ps(p, zero);
      _mm256_storeu_ps(p + 8, zero);
      _mm256_storeu_ps(p + 16, zero);
      _mm256_storeu_ps(p + 24, zero);
      continue;
    }
    if (!_mm256_testc_si256(px, opaque)) {
      for (int k = 0; k < 8; ++k)
        decodePixel(src + (i + k) * 4, p + k * 4, lin, premul);
      continue;
    }
    if (!gathers) {
      // Plain loads, each pixel put together in a register and stored once.
      for (int k = 0; k < 8; ++k) {
        const std::uint8_t* q = src + (i + k) * 4;
        _mm_storeu_ps(p + k * 4, _mm_setr_ps(lin[q[2]], lin[q[1]], lin[q[0]], 1.0f));
      }
      continue;
    }
    const __m256 b = _mm256_i32gather_ps(lin, _mm256_and_si256(px, low), 4);
    const __m256 g = _mm256_i32gather_ps(lin, _mm256_and_si256(_mm256_srli_epi32(px, 8), low), 4);
    const __m256 r = _mm256_i32gather_ps(lin, _mm256_and_si256(_mm256_srli_epi32(px, 16), low), 4);
    // r g b 1 of pixels 0..7: pairs first, then whole pixels, then each pixel's lane back in order.
    const __m256 rgLow = _mm256_unpacklo_ps(r, g), rgHigh = _mm256_unpackhi_ps(r, g);
    const __m256 baLow = _mm256_unpacklo_ps(b, one), baHigh = _mm256_unpackhi_ps(b, one);
    const __m256 p04 = _mm256_shuffle_ps(rgLow, baLow, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p15 = _mm256_shuffle_ps(rgLow, baLow, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 p26 = _mm256_shuffle_ps(rgHigh, baHigh, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 p37 = _mm256_shuffle_ps(rgHigh, baHigh, _MM_SHUFFLE(3, 2, 3, 2));
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(p04, p15, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(p26, p37, 0x20));
    _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(p04, p15, 0x31));
    _mm256_storeu_ps(p + 24, _mm256_permute2f128_ps(p26, p37, 0x31));
  }
  for (; i < n; ++i)
    decodePixel(src + i * 4, dst + i * 4, lin, premul);
}
#endif

// One pixel into planes at i, as decodePixel() writes it.
inline void decodePixelToPlanes(const std::uint8_t* src, const PlanarRun& q, int i, const float* lin,
                                const float* premul) {
  float p[4];
  decodePixel(src, p, lin, premul);
  q.r[i] = p[0];
  q.g[i] = p[1];
  q.b[i] = p[2];
  q.a[i] = p[3];
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// decodeRowWide() into planes: clear and opaque steps of eight pixels stored a plane at a time.
VIDLARK_GFX_WIDE void decodePlanesWide(const std::uint8_t* src, const PlanarRun& q, const float* lin,
                                       const float* premul, bool gathers) {
  const __m256i low = _mm256_set1_epi32(0xff);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
  const int n = q.n;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
    if (_mm256_testz_si256(px, px)) {
      const __m256 zero = _mm256_setzero_ps();
      _mm256_storeu_ps(q.r + i, zero);
      _mm256_storeu_ps(q.g + i, zero);
      _mm256_storeu_ps(q.b + i, zero);
      _mm256_storeu_ps(q.a + i, zero);
      continue;
    }
    if (!_mm256_testc_si256(px, opaque)) {
      for (int k = 0; k < 8; ++k)
        decodePixelToPlanes(src + (i + k) * 4, q, i + k, lin, premul);
      continue;
    }
    _mm256_storeu_ps(q.a + i, _mm256_set1_ps(1.0f));
    if (!gathers) {
      for (int k = 0; k < 8; ++k) {
        const std::uint8_t* p = src + (i + k) * 4;
        q.r[i + k] = lin[p[2]];
        q.g[i + k] = lin[p[1]];
        q.b[i + k] = lin[p[0]];
      }
      continue;
    }
    _mm256_storeu_ps(q.b + i, _mm256_i32gather_ps(lin, _mm256_and_si256(px, low), 4));
    _mm256_storeu_ps(q.g + i, _mm256_i32gather_ps(lin, _mm256_and_si256(_mm256_srli_epi32(px, 8), low), 4));
    _mm256_storeu_ps(q.r + i, _mm256_i32gather_ps(lin, _mm256_and_si256(_mm256_srli_epi32(px, 16), low), 4));
  }
  for (; i < n; ++i)
    decodePixelToPlanes(src + i * 4, q, i, lin, premul);
}
#endif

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

const std::uint8_t* Bgra8SourceNode::bytesAt(int x, int y) const {
  const int memoryRow = height_ - 1 - (y - originY_);
  return data_ + static_cast<std::ptrdiff_t>(memoryRow) * stride_ + static_cast<std::ptrdiff_t>(x - originX_) * 4;
}

void Bgra8SourceNode::decodePlanes(const PlanarRun& run) const {
  const std::uint8_t* src = bytesAt(run.x, run.y);
  const float* lin = linearFromSrgb8().data();
  const float* premul = linearPremultipliedTable();
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops()) {
    decodePlanesWide(src, run, lin, premul, gatherLoops());
    return;
  }
#endif
  for (int i = 0; i < run.n; ++i)
    decodePixelToPlanes(src + i * 4, run, i, lin, premul);
}

void Bgra8SourceNode::decodeRow(int y, int x0, int n, float* dst) const {
  const std::uint8_t* src = bytesAt(x0, y);
  const float* lin = linearFromSrgb8().data();
  const float* premul = linearPremultipliedTable();
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops()) {
    decodeRowWide(src, dst, n, lin, premul, gatherLoops());
    return;
  }
#endif
  detail::decodeRow(src, dst, n, lin, premul);
}

Tile Bgra8SourceNode::evaluate(EvalContext& ctx, const PixelRect& region, std::vector<Tile>&) const {
  Tile out = ctx.allocate(region);
  if (out.isEmpty())
    return out;
  ctx.countPixels(region.area());
  ctx.parallelRows(region, [&](int y0, int y1) {
    RowTarget target(ctx, out);
    for (int y = y0; y < y1; ++y) {
      float* dst = target.row(y);
      decodeRow(y, region.x0, region.width(), dst);
      ctx.finishRow(dst, region.x0, y, region.width());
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
