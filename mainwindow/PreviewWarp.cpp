#include "mainwindow/PreviewWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vidlark::mainwindow {

namespace {

// Sample positions in 16.16 fixed point; the top 8 bits of the fraction are the upper pixel's share.
constexpr double kFixedOne = 65536;

// A position far outside any picture, where every tap reads transparent.
constexpr std::int64_t kFarOutside = -(std::int64_t{4} << 16);

std::int64_t fixedAt(double s) {
  return std::isfinite(s) && std::abs(s) < 1e9 ? std::llround(s * kFixedOne) : kFarOutside;
}

std::uint32_t shareOf(std::int64_t fixed) {
  return static_cast<std::uint32_t>((fixed >> 8) & 0xff);
}

// Linear mix of two premultiplied pixels, w in [0, 256] being q's share; two channels per 32-bit lane.
inline std::uint32_t mixed(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t rb = ((p & 0xff00ffu) * v + (q & 0xff00ffu) * w + 0x800080u) >> 8;
  const std::uint32_t ag = ((p >> 8) & 0xff00ffu) * v + ((q >> 8) & 0xff00ffu) * w + 0x800080u;
  return (rb & 0xff00ffu) | (ag & 0xff00ff00u);
}

// s screened onto d, channel by channel, with the rounding of screenInPlace.
inline std::uint32_t screened(std::uint32_t d, std::uint32_t s) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t a = (d >> shift) & 0xff, b = (s >> shift) & 0xff;
    const std::uint32_t product = a * b + 128;
    out |= ((a + b - ((product + (product >> 8)) >> 8)) & 0xff) << shift;
  }
  return out;
}

inline std::uint32_t pixelOrClear(const std::uint8_t* bits, qsizetype stride, std::int64_t x, std::int64_t y, int w,
                                  int h) {
  if (x < 0 || y < 0 || x >= w || y >= h) {
    return 0u;
  }
  return reinterpret_cast<const std::uint32_t*>(bits + y * stride)[x];
}

// The bilinear sample at 16.16 position (u, v), transparent outside the picture.
inline std::uint32_t bilinearAt(const std::uint8_t* bits, qsizetype stride, std::int64_t u, std::int64_t v, int w,
                                int h) {
  const std::int64_t sx = u >> 16, sy = v >> 16;
  const std::uint32_t p00 = pixelOrClear(bits, stride, sx, sy, w, h);
  const std::uint32_t p01 = pixelOrClear(bits, stride, sx + 1, sy, w, h);
  const std::uint32_t p10 = pixelOrClear(bits, stride, sx, sy + 1, w, h);
  const std::uint32_t p11 = pixelOrClear(bits, stride, sx + 1, sy + 1, w, h);
  return mixed(mixed(p00, p01, shareOf(u)), mixed(p10, p11, shareOf(u)), shareOf(v));
}

#if defined(__SSE2__)
inline __m128i gathered(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
}

// mixed() on four pixels at once, two channels to each 16-bit half of a lane; each lane of w holds its pixel's share
// in both halves.
inline __m128i mixedLanes(__m128i p, __m128i q, __m128i w) {
  const __m128i mask = _mm_set1_epi32(0x00ff00ff), round = _mm_set1_epi16(0x80);
  const __m128i v = _mm_sub_epi16(_mm_set1_epi16(256), w);
  const __m128i rb = _mm_srli_epi16(
      _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, mask), v), _mm_mullo_epi16(_mm_and_si128(q, mask), w)), round),
      8);
  const __m128i ag = _mm_add_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), v), _mm_mullo_epi16(_mm_srli_epi16(q, 8), w)), round);
  return _mm_or_si128(rb, _mm_andnot_si128(mask, ag));
}

// Shares in [0, 256], one to a lane, copied into both halves of their lanes.
inline __m128i laneShares(__m128i shares) {
  return _mm_or_si128(shares, _mm_slli_epi32(shares, 16));
}

// mixed() on four pixels with their own shares.
inline __m128i mixedFour(__m128i p, __m128i q, const std::uint32_t (&w)[4]) {
  return mixedLanes(p, q, laneShares(gathered(w[0], w[1], w[2], w[3])));
}

// screened() on four pixels.
inline __m128i screenedFour(__m128i d, __m128i s) {
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
  const auto half = [&](__m128i a, __m128i b) {
    const __m128i product = _mm_add_epi16(_mm_mullo_epi16(a, b), round);
    return _mm_sub_epi16(_mm_add_epi16(a, b), _mm_srli_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), 8));
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero)),
                          half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero)));
}
#endif

// An affine map, target row by target row.
template <WarpBlend blend>
void affineWarp(QImage& target, const QImage& source, const QTransform& inverse) {
  const int sw = source.width(), sh = source.height();
  const int w = target.width(), h = target.height();
  const std::uint8_t* bits = source.constBits();
  const qsizetype stride = source.bytesPerLine();
  const std::int64_t du = fixedAt(inverse.m11()), dv = fixedAt(inverse.m12());
  const auto store = [](std::uint32_t& d, std::uint32_t s) { d = blend == WarpBlend::screen ? screened(d, s) : s; };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    const double rowU = inverse.m21() * y + inverse.dx(), rowV = inverse.m22() * y + inverse.dy();
    if (!(std::abs(rowU) < 1e9 && std::abs(rowV) < 1e9)) {
      if (blend == WarpBlend::replace) {
        std::fill(line, line + w, 0u);
      }
      continue;
    }
    std::int64_t u = fixedAt(rowU), v = fixedAt(rowV);
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time where all their taps lie inside the source, with the same arithmetic as below; the
    // positions fit 32-bit lanes when the row stays within 2^14 pixels of the source.
    constexpr std::int64_t kLaneLimit = std::int64_t{1} << 30;
    const std::int64_t uEnd = u + (w - 1) * du, vEnd = v + (w - 1) * dv;
    const bool lanes = std::max({std::abs(u), std::abs(v), std::abs(uEnd), std::abs(vEnd)}) < kLaneLimit &&
                       std::abs(4 * du) < kLaneLimit && std::abs(4 * dv) < kLaneLimit;
    if (lanes) {
      const auto lane = [](std::int64_t value) { return static_cast<int>(value); };
      __m128i u4 = _mm_set_epi32(lane(u + 3 * du), lane(u + 2 * du), lane(u + du), lane(u));
      __m128i v4 = _mm_set_epi32(lane(v + 3 * dv), lane(v + 2 * dv), lane(v + dv), lane(v));
      const __m128i du4 = _mm_set1_epi32(lane(4 * du)), dv4 = _mm_set1_epi32(lane(4 * dv));
      const __m128i lastX = _mm_set1_epi32(sw - 2), lastY = _mm_set1_epi32(sh - 2), low = _mm_set1_epi32(0xff);
      const __m128i zero = _mm_setzero_si128();
      for (; x + 4 <= w; x += 4, u += 4 * du, v += 4 * dv, u4 = _mm_add_epi32(u4, du4), v4 = _mm_add_epi32(v4, dv4)) {
        const __m128i sx = _mm_srai_epi32(u4, 16), sy = _mm_srai_epi32(v4, 16);
        const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(sx, lastX), _mm_cmplt_epi32(sx, zero)),
                                             _mm_or_si128(_mm_cmpgt_epi32(sy, lastY), _mm_cmplt_epi32(sy, zero)));
        if (_mm_movemask_epi8(outside) != 0) {
          for (int k = 0; k < 4; ++k) {
            store(line[x + k], bilinearAt(bits, stride, u + k * du, v + k * dv, sw, sh));
          }
          continue;
        }
        alignas(16) std::int32_t xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), sx);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), sy);
        const std::uint8_t* at[4];
        for (int k = 0; k < 4; ++k) {
          at[k] = bits + ys[k] * stride + 4 * static_cast<qsizetype>(xs[k]);
        }
        // Each tap pair is two neighbouring pixels, read in one load: the left pixels and the right ones of four
        // pairs are then sorted into two vectors.
        const auto pairs = [](const std::uint8_t* a, const std::uint8_t* b) {
          const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
          return _mm_shuffle_epi32(both, _MM_SHUFFLE(3, 1, 2, 0));
        };
        const __m128i upperFirst = pairs(at[0], at[1]), upperSecond = pairs(at[2], at[3]);
        const __m128i lowerFirst = pairs(at[0] + stride, at[1] + stride);
        const __m128i lowerSecond = pairs(at[2] + stride, at[3] + stride);
        const __m128i wx = laneShares(_mm_and_si128(_mm_srli_epi32(u4, 8), low));
        const __m128i wy = laneShares(_mm_and_si128(_mm_srli_epi32(v4, 8), low));
        const __m128i top =
            mixedLanes(_mm_unpacklo_epi64(upperFirst, upperSecond), _mm_unpackhi_epi64(upperFirst, upperSecond), wx);
        const __m128i bottom =
            mixedLanes(_mm_unpacklo_epi64(lowerFirst, lowerSecond), _mm_unpackhi_epi64(lowerFirst, lowerSecond), wx);
        __m128i sample = mixedLanes(top, bottom, wy);
        auto* to = reinterpret_cast<__m128i*>(line + x);
        if (blend == WarpBlend::screen) {
          sample = screenedFour(_mm_loadu_si128(to), sample);
        }
        _mm_storeu_si128(to, sample);
      }
    }
#endif
    for (; x < w; ++x, u += du, v += dv) {
      store(line[x], bilinearAt(bits, stride, u, v, sw, sh));
    }
  }
}

// A scale and a move (no rotation or shear): the source rows and their shares are the same along a target row, so
// the two source rows are mixed first, contiguously, and the target columns after, from taps found once.
template <WarpBlend blend>
void axisAlignedWarp(QImage& target, const QImage& source, const QTransform& inverse) {
  const int sw = source.width(), sh = source.height();
  const int w = target.width(), h = target.height();
  const auto columns = static_cast<std::size_t>(w);
  // The mixed row has one transparent pixel at each end; a column outside the picture reads those.
  std::vector<std::size_t> left(columns), right(columns);
  std::vector<std::uint32_t> columnShare(columns);
  for (std::size_t x = 0; x < columns; ++x) {
    const std::int64_t at = fixedAt(inverse.m11() * static_cast<double>(x) + inverse.dx());
    const std::int64_t sx = at >> 16;
    left[x] = sx >= 0 && sx < sw ? static_cast<std::size_t>(sx) + 1 : 0;
    right[x] = sx + 1 >= 0 && sx + 1 < sw ? static_cast<std::size_t>(sx) + 2 : 0;
    columnShare[x] = shareOf(at);
  }
  std::vector<std::uint32_t> mixedRow(static_cast<std::size_t>(sw) + 2, 0u);
  const std::vector<std::uint32_t> clear(static_cast<std::size_t>(sw), 0u);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    const std::int64_t at = fixedAt(inverse.m22() * y + inverse.dy());
    const std::int64_t sy = at >> 16;
    const bool upperIn = sy >= 0 && sy < sh, lowerIn = sy + 1 >= 0 && sy + 1 < sh;
    if (!upperIn && !lowerIn) {
      if (blend == WarpBlend::replace) {
        std::fill(line, line + w, 0u);
      }
      continue;
    }
    const auto* upper =
        upperIn ? reinterpret_cast<const std::uint32_t*>(source.constScanLine(static_cast<int>(sy))) : clear.data();
    const auto* lower =
        lowerIn ? reinterpret_cast<const std::uint32_t*>(source.constScanLine(static_cast<int>(sy + 1))) : clear.data();
    const std::uint32_t rowShare = shareOf(at);
    std::uint32_t* mixedAt = mixedRow.data() + 1;
    int i = 0;
#if defined(__SSE2__)
    const std::uint32_t shares[4] = {rowShare, rowShare, rowShare, rowShare};
    for (; i + 4 <= sw; i += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mixedAt + i),
                       mixedFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i)), shares));
    }
#endif
    for (; i < sw; ++i) {
      mixedAt[i] = mixed(upper[i], lower[i], rowShare);
    }
    std::size_t x = 0;
    const auto store = [](std::uint32_t& d, std::uint32_t v) { d = blend == WarpBlend::screen ? screened(d, v) : v; };
#if defined(__SSE2__)
    for (; x + 4 <= columns; x += 4) {
      const std::uint32_t fx[4] = {columnShare[x], columnShare[x + 1], columnShare[x + 2], columnShare[x + 3]};
      __m128i sample = mixedFour(
          gathered(mixedRow[left[x]], mixedRow[left[x + 1]], mixedRow[left[x + 2]], mixedRow[left[x + 3]]),
          gathered(mixedRow[right[x]], mixedRow[right[x + 1]], mixedRow[right[x + 2]], mixedRow[right[x + 3]]), fx);
      auto* out = reinterpret_cast<__m128i*>(line + x);
      if (blend == WarpBlend::screen) {
        sample = screenedFour(_mm_loadu_si128(out), sample);
      }
      _mm_storeu_si128(out, sample);
    }
#endif
    for (; x < columns; ++x) {
      store(line[x], mixed(mixedRow[left[x]], mixedRow[right[x]], columnShare[x]));
    }
  }
}

// A projective map whose source column depends on the target column only (source x = f(X), source y linear in Y
// for each X): a horizontal pass over every source row at the target columns, then a vertical pass, each a single
// linear mix, which is the same bilinear sample as the direct warp at a fraction of its cost.
void columnwiseWarp(QImage& target, const QImage& source, const QTransform& inverse) {
  const int sw = source.width(), sh = source.height();
  const int w = target.width(), h = target.height();
  const auto columns = static_cast<std::size_t>(w);
  // Each source row is read from a copy with one transparent pixel at each end, so a column's taps are two indices
  // into it (both at a transparent end where the column falls outside the picture).
  std::vector<int> left(columns), right(columns);
  std::vector<std::uint32_t> columnShare(columns);
  std::vector<std::int64_t> rowAt(columns), rowStep(columns);
  for (std::size_t x = 0; x < columns; ++x) {
    const double X = static_cast<double>(x);
    const double q = inverse.m13() * X + inverse.m33();
    const double safe = std::abs(q) > 1e-12 ? q : 1e-12;
    const std::int64_t at = fixedAt((inverse.m11() * X + inverse.dx()) / safe);
    const std::int64_t sx = at >> 16;
    left[x] = sx >= 0 && sx < sw ? static_cast<int>(sx) + 1 : 0;
    right[x] = sx + 1 >= 0 && sx + 1 < sw ? static_cast<int>(sx) + 2 : 0;
    columnShare[x] = shareOf(at);
    rowAt[x] = fixedAt((inverse.m12() * X + inverse.dy()) / safe);
    rowStep[x] = fixedAt(inverse.m22() / safe);
  }
  // The resampled rows, with one transparent row above and below for the vertical pass.
  std::vector<std::uint32_t> rows(columns * static_cast<std::size_t>(sh + 2), 0u);
  std::vector<std::uint32_t> padded(static_cast<std::size_t>(sw) + 2, 0u);
  for (int y = 0; y < sh; ++y) {
    std::copy_n(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y)), sw, padded.begin() + 1);
    std::uint32_t* row = rows.data() + static_cast<std::size_t>(y + 1) * columns;
    std::size_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= columns; x += 4) {
      const std::uint32_t fx[4] = {columnShare[x], columnShare[x + 1], columnShare[x + 2], columnShare[x + 3]};
      const __m128i p =
          gathered(padded[static_cast<std::size_t>(left[x])], padded[static_cast<std::size_t>(left[x + 1])],
                   padded[static_cast<std::size_t>(left[x + 2])], padded[static_cast<std::size_t>(left[x + 3])]);
      const __m128i q =
          gathered(padded[static_cast<std::size_t>(right[x])], padded[static_cast<std::size_t>(right[x + 1])],
                   padded[static_cast<std::size_t>(right[x + 2])], padded[static_cast<std::size_t>(right[x + 3])]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), mixedFour(p, q, fx));
    }
#endif
    for (; x < columns; ++x) {
      row[x] =
          mixed(padded[static_cast<std::size_t>(left[x])], padded[static_cast<std::size_t>(right[x])], columnShare[x]);
    }
  }
  // The row above a sample, clamped to the transparent rows, and the lower row's share: outside the picture the
  // sample is all transparent row.
  const auto tapOf = [sh](std::int64_t at, std::size_t& upper, std::uint32_t& share) {
    const std::int64_t sy = at >> 16;
    if (sy < -1) {
      upper = 0, share = 0;
    } else if (sy >= sh) {
      upper = static_cast<std::size_t>(sh), share = 256;
    } else {
      upper = static_cast<std::size_t>(sy + 1), share = shareOf(at);
    }
  };
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    std::size_t x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= columns; x += 4) {
      std::size_t upper[4];
      std::uint32_t share[4];
      for (std::size_t k = 0; k < 4; ++k) {
        tapOf(rowAt[x + k], upper[k], share[k]);
        rowAt[x + k] += rowStep[x + k];
      }
      const auto up = [&](std::size_t k) { return rows[upper[k] * columns + x + k]; };
      const auto down = [&](std::size_t k) { return rows[(upper[k] + 1) * columns + x + k]; };
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(line + x),
          mixedFour(gathered(up(0), up(1), up(2), up(3)), gathered(down(0), down(1), down(2), down(3)), share));
    }
#endif
    for (; x < columns; ++x) {
      std::size_t upper = 0;
      std::uint32_t share = 0;
      tapOf(rowAt[x], upper, share);
      rowAt[x] += rowStep[x];
      line[x] = mixed(rows[upper * columns + x], rows[(upper + 1) * columns + x], share);
    }
  }
}

}  // namespace

bool warpInto(QImage& target, const QImage& source, const QTransform& inverse, WarpBlend blend) {
  if (target.isNull() || source.isNull() || target.format() != QImage::Format_ARGB32_Premultiplied ||
      source.format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  if (inverse.type() <= QTransform::TxScale) {
    if (blend == WarpBlend::screen) {
      axisAlignedWarp<WarpBlend::screen>(target, source, inverse);
    } else {
      axisAlignedWarp<WarpBlend::replace>(target, source, inverse);
    }
    return true;
  }
  if (inverse.isAffine()) {
    if (blend == WarpBlend::screen) {
      affineWarp<WarpBlend::screen>(target, source, inverse);
    } else {
      affineWarp<WarpBlend::replace>(target, source, inverse);
    }
    return true;
  }
  if (blend == WarpBlend::replace && std::abs(inverse.m21()) < 1e-9 && std::abs(inverse.m23()) < 1e-12) {
    columnwiseWarp(target, source, inverse);
    return true;
  }
  return false;
}

}  // namespace vidlark::mainwindow
