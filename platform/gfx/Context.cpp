#include "platform/gfx/Context.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gfx/Color.h"
#include "platform/gfx/Evaluator.h"
#include "platform/gfx/Simd.h"
#include "platform/gfx/SourceNodes.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace vidlark::gfx {

namespace {

// Encodes one working-space pixel as premultiplied sRGB BGRA8.
void encodePixel(const float* p, std::uint8_t* out, const std::uint8_t* lut) {
  constexpr float kSteps = static_cast<float>(detail::kEncodeSteps);
  const float a = std::clamp(p[3], 0.0f, 1.0f);
  if (!(a > 0.0f)) {
    std::memset(out, 0, 4);
    return;
  }
  const float inv = 1.0f / a;
  auto channel = [&](float c) {
    const int code = lut[static_cast<int>(std::min(1.0f, std::max(0.0f, c * inv)) * kSteps + 0.5f)];
    return static_cast<std::uint8_t>(std::lround(code * a));
  };
  out[0] = channel(p[2]);
  out[1] = channel(p[1]);
  out[2] = channel(p[0]);
  out[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
}

constexpr float kNearlyOpaque = 1.0f - 1.0f / (1 << 20);

// A channel's position in the encoding table; max before min also sends NaN to 0, so that no position falls
// outside the table. Inlined into the vector loops that call it.
VIDLARK_GFX_BODY inline std::int32_t tablePosition(float c) {
  return static_cast<std::int32_t>(std::min(1.0f, std::max(0.0f, c)) * static_cast<float>(detail::kEncodeSteps) + 0.5f);
}

// An opaque pixel's BGRA8 word from its channels' table positions: one store, not four.
inline void storeOpaque(const std::uint8_t* lut, std::int32_t r, std::int32_t g, std::int32_t b, std::uint8_t* out) {
  const std::uint32_t word =
      std::uint32_t{lut[b]} | std::uint32_t{lut[g]} << 8 | std::uint32_t{lut[r]} << 16 | 0xff000000u;
  std::memcpy(out, &word, 4);
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
// The table step of encodeRow for eight opaque pixels: the codes gathered four bytes at a time (the table is padded
// for it) and packed into BGRA words. False, writing nothing, when one of the eight is not opaque.
VIDLARK_GFX_WIDE bool encodeOpaqueRun(const std::int32_t* ib, const std::int32_t* ig, const std::int32_t* ir,
                                      const float* alpha, const std::uint8_t* lut, std::uint8_t* out) {
  if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(alpha), _mm256_set1_ps(kNearlyOpaque), _CMP_GE_OQ)) != 0xff)
    return false;
  const auto* table = reinterpret_cast<const int*>(lut);
  const __m256i low = _mm256_set1_epi32(0xff);
  const __m256i b = _mm256_i32gather_epi32(table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ib)), 1);
  const __m256i g = _mm256_i32gather_epi32(table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ig)), 1);
  const __m256i r = _mm256_i32gather_epi32(table, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ir)), 1);
  const __m256i words =
      _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(b, low), _mm256_slli_epi32(_mm256_and_si256(g, low), 8)),
                      _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(r, low), 16),
                                      _mm256_set1_epi32(static_cast<int>(0xff000000u))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), words);
  return true;
}
#endif

// Encodes m (at most kEncodeBlock) working-space pixels, given as planes, as premultiplied sRGB BGRA8. Opaque pixels
// (nearly all of a frame) take the table alone; their table positions are worked out by a vector loop first, and
// their codes read eight at a time by gathers where those are fast (gathers: gatherLoops()).
constexpr int kEncodeBlock = 64;
void encodeBlock(const float* fr, const float* fg, const float* fb, const float* alpha, int m, std::uint8_t* out,
                 bool gathers) {
  const std::uint8_t* lut = detail::srgb8FromLinear();
  alignas(64) std::int32_t ib[kEncodeBlock], ig[kEncodeBlock], ir[kEncodeBlock];
  std::int32_t* __restrict pr = ir;
  std::int32_t* __restrict pg = ig;
  std::int32_t* __restrict pb = ib;
  detail::simdDispatch([=]() VIDLARK_GFX_BODY {
    for (int i = 0; i < m; ++i) {
      pr[i] = tablePosition(fr[i]);
      pg[i] = tablePosition(fg[i]);
      pb[i] = tablePosition(fb[i]);
    }
  });
  std::uint8_t* o = out;
  for (int i = 0; i < m; ++i, o += 4) {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
    if (gathers && i + 8 <= m && encodeOpaqueRun(ib + i, ig + i, ir + i, alpha + i, lut, o)) {
      i += 7;
      o += 28;
      continue;
    }
#endif
    // Alpha within a millionth of 1 (what sums of weights that make 1 leave behind) encodes as opaque: the
    // rounding of code times alpha cannot tell them apart, and skipping the division by alpha moves the table
    // position by under a tenth of a step, so a byte changes by one at the very most and hardly ever.
    if (alpha[i] >= kNearlyOpaque) {
      storeOpaque(lut, ir[i], ig[i], ib[i], o);
    } else {
      const float pixel[4] = {fr[i], fg[i], fb[i], alpha[i]};
      encodePixel(pixel, o, lut);
    }
  }
}

// n interleaved working-space pixels. The gathers read planes, so there the pixels are split into planes a block at
// a time; otherwise the table positions are worked out from the interleaved pixels as they are (the same sums as
// encodeBlock's), which spares the split.
void encodeRow(const float* p, std::uint8_t* out, int n, bool gathers) {
  if (gathers) {
    alignas(64) float fr[kEncodeBlock], fg[kEncodeBlock], fb[kEncodeBlock], alpha[kEncodeBlock];
    for (int x0 = 0; x0 < n; x0 += kEncodeBlock) {
      const int m = std::min(kEncodeBlock, n - x0);
      detail::splitIntoPlanes(p + static_cast<std::ptrdiff_t>(x0) * 4, fr, fg, fb, alpha, m);
      encodeBlock(fr, fg, fb, alpha, m, out + static_cast<std::ptrdiff_t>(x0) * 4, gathers);
    }
    return;
  }
  const std::uint8_t* lut = detail::srgb8FromLinear();
  alignas(64) std::int32_t positions[kEncodeBlock * 4];
  for (int x0 = 0; x0 < n; x0 += kEncodeBlock) {
    const int m = std::min(kEncodeBlock, n - x0);
    const float* q = p + static_cast<std::ptrdiff_t>(x0) * 4;
    std::int32_t* __restrict at = positions;
    detail::simdDispatch([=]() VIDLARK_GFX_BODY {
      for (int i = 0; i < 4 * m; ++i)
        at[i] = tablePosition(q[i]);
    });
    std::uint8_t* o = out + static_cast<std::ptrdiff_t>(x0) * 4;
    for (int i = 0; i < m; ++i, o += 4) {
      const std::int32_t* c = positions + i * 4;
      if (q[i * 4 + 3] >= kNearlyOpaque) {
        storeOpaque(lut, c[0], c[1], c[2], o);
      } else {
        encodePixel(q + i * 4, o, lut);
      }
    }
  }
}

// A run of planes as a chain left them.
void encodePlanes(const detail::PlanarRun& run, std::uint8_t* out, bool gathers) {
  for (int x0 = 0; x0 < run.n; x0 += kEncodeBlock) {
    const int m = std::min(kEncodeBlock, run.n - x0);
    encodeBlock(run.r + x0, run.g + x0, run.b + x0, run.a + x0, m, out + static_cast<std::ptrdiff_t>(x0) * 4, gathers);
  }
}

}  // namespace

Context::Context(int threads) : pool_(threads) {}

Context::~Context() = default;

RenderStats Context::render(const Image& image, const Rect& bounds, std::uint8_t* destination,
                            std::ptrdiff_t rowBytes) {
  RenderStats stats;
  const PixelRect b = PixelRect::centresInside(bounds);
  if (destination == nullptr || b.isEmpty() || rowBytes < static_cast<std::ptrdiff_t>(b.width()) * 4)
    return stats;
  detail::EvalContext ctx(pool_, buffers_);
  detail::Evaluator evaluator(ctx);
  // Rows top first: picture row y goes to memory row (b.y1 - 1 - y).
  auto rowOf = [&](int y) { return destination + static_cast<std::ptrdiff_t>(b.y1 - 1 - y) * rowBytes; };
  std::vector<unsigned char> written(static_cast<std::size_t>(b.height()), 0);
  const bool gathers = detail::gatherLoops();
  // The columns of a row outside its pixels are cleared.
  auto clearAround = [&](std::uint8_t* row, int x0, int n) {
    std::memset(row, 0, static_cast<std::size_t>(x0 - b.x0) * 4);
    std::memset(row + static_cast<std::size_t>(x0 + n - b.x0) * 4, 0, static_cast<std::size_t>(b.x1 - (x0 + n)) * 4);
  };
  detail::RowSink sink{.pixels =
                           [&](int y, const float* pixels, int x0, int n) {
                             std::uint8_t* row = rowOf(y);
                             clearAround(row, x0, n);
                             encodeRow(pixels, row + static_cast<std::size_t>(x0 - b.x0) * 4, n, gathers);
                             written[static_cast<std::size_t>(y - b.y0)] = 1;
                           },
                       .planes =
                           [&](const detail::PlanarRun& run, int rowX0, int rowN) {
                             std::uint8_t* row = rowOf(run.y);
                             if (run.x == rowX0)
                               clearAround(row, rowX0, rowN);
                             encodePlanes(run, row + static_cast<std::size_t>(run.x - b.x0) * 4, gathers);
                             written[static_cast<std::size_t>(run.y - b.y0)] = 1;
                           }};
  evaluator.evaluateInto(image.node(), b, sink);
  for (int y = b.y0; y < b.y1; ++y) {
    if (!written[static_cast<std::size_t>(y - b.y0)])
      std::memset(rowOf(y), 0, static_cast<std::size_t>(b.width()) * 4);
  }
  stats.evaluatedPixels = ctx.evaluatedPixels();
  return stats;
}

std::vector<Pixel> Context::renderPixels(const Image& image, const PixelRect& bounds, RenderStats* stats) {
  std::vector<Pixel> out(static_cast<std::size_t>(std::max<std::int64_t>(0, bounds.area())));
  if (out.empty())
    return out;
  detail::EvalContext ctx(pool_, buffers_);
  detail::Evaluator evaluator(ctx);
  evaluator.evaluateInto(
      image.node(), bounds, {[&](int y, const float* pixels, int x0, int n) {
        std::memcpy(reinterpret_cast<float*>(out.data()) +
                        4 * (static_cast<std::size_t>(y - bounds.y0) * static_cast<std::size_t>(bounds.width()) +
                             static_cast<std::size_t>(x0 - bounds.x0)),
                    pixels, sizeof(float) * 4 * static_cast<std::size_t>(n));
      }});
  if (stats)
    stats->evaluatedPixels = ctx.evaluatedPixels();
  return out;
}

Image Context::renderToImage(const Image& image, const PixelRect& bounds) {
  if (bounds.isEmpty())
    return Image();
  detail::EvalContext ctx(pool_, buffers_);
  detail::Evaluator evaluator(ctx);
  Tile tile = evaluator.evaluate(image.node(), bounds);
  if (tile.isEmpty() || tile.rect != bounds)
    tile = ctx.copyOf(tile, bounds);
  return Image(std::make_shared<detail::PixelsNode>(std::move(tile)));
}

Pixel Context::pixelAt(const Image& image, int x, int y) {
  return renderPixels(image, {x, y, x + 1, y + 1})[0];
}

}  // namespace vidlark::gfx
