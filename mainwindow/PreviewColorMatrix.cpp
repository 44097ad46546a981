/*
 * Builds a 3 x 4 affine colour transform by chaining steps and applies it to images. Each step
 * composes its matrix after those already held, so calls take effect left to right. map transforms
 * one colour without clamping. apply and applyInto run the matrix over every pixel of a
 * premultiplied ARGB32 copy and scale the result by an overall opacity. An SSE2 path takes four
 * pixels at a time, and a scalar loop takes the rest, or every pixel when SSE2 is absent.
 */
#include "mainwindow/PreviewColorMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vidlark::mainwindow {

namespace {

using Affine = std::array<std::array<double, 4>, 3>;

// Luminance weights of the usual filter matrices (Rec. 709, rounded so that they sum to 1).
constexpr double kLumR = 0.213, kLumG = 0.715, kLumB = 0.072;

Affine identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

}  // namespace

PreviewColorMatrix::PreviewColorMatrix() : m_(identity()) {}

PreviewColorMatrix& PreviewColorMatrix::then(const Affine& a) {
  // Computes a times m_: the linear parts multiply, and the new offset is a's linear part applied
  // to the old offset plus a's own offset.
  Affine out{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      double v = c == 3 ? a[r][3] : 0;
      for (int k = 0; k < 3; ++k) {
        v += a[r][k] * m_[k][c];
      }
      out[r][c] = v;
    }
  }
  m_ = out;
  return *this;
}

PreviewColorMatrix& PreviewColorMatrix::saturation(double s) {
  const double lum[3] = {kLumR, kLumG, kLumB};
  Affine a{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // At s = 1 this is the identity; at s = 0 every row equals the luminance weights, so each
      // channel becomes the grey value.
      a[r][c] = (1 - s) * lum[c] + (r == c ? s : 0);
    }
  }
  return then(a);
}

PreviewColorMatrix& PreviewColorMatrix::contrast(double c) {
  // The offset keeps 0.5 fixed: c times 0.5 plus 0.5(1 - c) is 0.5. With c = 2.1 the offset is
  // -0.55, so black maps below 0 and is clamped later.
  const double o = 0.5 * (1 - c);
  return then({{{c, 0, 0, o}, {0, c, 0, o}, {0, 0, c, o}}});
}

PreviewColorMatrix& PreviewColorMatrix::brightness(double b) {
  return then({{{1, 0, 0, b}, {0, 1, 0, b}, {0, 0, 1, b}}});
}

PreviewColorMatrix& PreviewColorMatrix::multiply(double r, double g, double b) {
  return then({{{r, 0, 0, 0}, {0, g, 0, 0}, {0, 0, b, 0}}});
}

PreviewColorMatrix& PreviewColorMatrix::invert() {
  // Each channel becomes 1 minus itself.
  return then({{{-1, 0, 0, 1}, {0, -1, 0, 1}, {0, 0, -1, 1}}});
}

PreviewColorMatrix& PreviewColorMatrix::hueRotation(double degrees) {
  // fmod keeps the angle within one turn before converting to radians.
  const double rad = std::fmod(degrees, 360.0) * std::numbers::pi / 180;
  const double c = std::cos(rad), s = std::sin(rad);
  // Rotation about the grey axis: each row sums to 1, so greys stay grey.
  return then(
      {{{kLumR + c * (1 - kLumR) - s * kLumR, kLumG - c * kLumG - s * kLumG, kLumB - c * kLumB + s * (1 - kLumB), 0},
        {kLumR - c * kLumR + s * 0.143, kLumG + c * (1 - kLumG) + s * 0.140, kLumB - c * kLumB - s * 0.283, 0},
        {kLumR - c * kLumR - s * (1 - kLumR), kLumG - c * kLumG + s * kLumG, kLumB + c * (1 - kLumB) + s * kLumB, 0}}});
}

std::array<double, 3> PreviewColorMatrix::map(const std::array<double, 3>& rgb) const {
  std::array<double, 3> out{};
  for (int r = 0; r < 3; ++r) {
    out[r] = m_[r][0] * rgb[0] + m_[r][1] * rgb[1] + m_[r][2] * rgb[2] + m_[r][3];
  }
  return out;
}

bool PreviewColorMatrix::isIdentity() const {
  // An exact comparison, so a chain that cancels out only up to rounding does not count as
  // identity.
  return m_ == identity();
}

QImage PreviewColorMatrix::apply(const QImage& image, double opacity) const {
  // A null image comes back unchanged.
  if (image.isNull()) {
    return image;
  }
  QImage out;
  applyInto(out, image, opacity);
  return out;
}

void PreviewColorMatrix::applyInto(QImage& out, const QImage& image, double opacity) const {
  // Read from the source and written to the target, rather than copied first and changed in place.
  const QImage in = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (in.isNull()) {
    out = QImage();
    return;
  }
  // A new buffer is made unless out already has the right size and format, owns its pixels alone
  // and does not share them with in; writing into shared pixels would change other images, or the
  // source while it is being read.
  if (out.size() != in.size() || out.format() != QImage::Format_ARGB32_Premultiplied || !out.isDetached() ||
      out.constBits() == in.constBits()) {
    out = QImage(in.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
      // If allocation fails, out stays null.
      return;
    }
  }
  out.setDevicePixelRatio(in.devicePixelRatio());
  // On premultiplied channels the affine map is M * c + offset * alpha, clamped to [0, alpha]: the same as
  // unpremultiplying, mapping, clamping to [0, 1] and premultiplying again, without the divide.
  float m[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m[r][c] = static_cast<float>(m_[r][c]);
    }
    m[r][3] = static_cast<float>(m_[r][3]);
  }
  // k scales all four premultiplied channels alike, which fades the whole pixel toward
  // transparent.
  const float k = static_cast<float>(std::clamp(opacity, 0.0, 1.0));
  const int width = out.width();
  for (int y = 0; y < out.height(); ++y) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(in.constScanLine(y));
    auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, with the same float operations in the same order as the loop below (no fused
    // multiply-adds on this target), so every pixel comes out the same.
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), kk = _mm_set1_ps(k);
    // Mask that keeps one byte per 32-bit lane.
    const __m128i low = _mm_set1_epi32(0xff);
    const auto row = [&](int r, __m128 cr, __m128 cg, __m128 cb, __m128 ca) {
      const __m128 v =
          _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[r][0]), cr), _mm_mul_ps(_mm_set1_ps(m[r][1]), cg)),
                                _mm_mul_ps(_mm_set1_ps(m[r][2]), cb)),
                     _mm_mul_ps(_mm_set1_ps(m[r][3]), ca));
      return _mm_min_ps(_mm_max_ps(v, zero), ca);
    };
    // Adding 0.5 and truncating rounds to nearest, because values are never negative; 127.6 at k =
    // 1 gives 128.
    const auto quantised = [&](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, kk), half)); };
    // Only whole groups of four go here; the scalar loop finishes the 0 to 3 pixels left over.
    for (; x + 4 <= width; x += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
      // Alpha is the top byte, so shifting right by 24 needs no mask.
      const __m128 a = _mm_cvtepi32_ps(_mm_srli_epi32(p, 24));
      const __m128 r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 16), low));
      const __m128 g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(p, 8), low));
      const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(p, low));
      const __m128i q = _mm_or_si128(
          _mm_or_si128(_mm_slli_epi32(quantised(a), 24), _mm_slli_epi32(quantised(row(0, r, g, b, a)), 16)),
          _mm_or_si128(_mm_slli_epi32(quantised(row(1, r, g, b, a)), 8), quantised(row(2, r, g, b, a))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), q);
    }
#endif
    // Handles the leftover pixels, or the whole row when SSE2 is not compiled in.
    for (; x < width; ++x) {
      const std::uint32_t p = source[x];
      const float a = static_cast<float>(p >> 24);
      const float r = static_cast<float>((p >> 16) & 0xff);
      const float g = static_cast<float>((p >> 8) & 0xff);
      const float b = static_cast<float>(p & 0xff);
      // On premultiplied values the offset is multiplied by alpha. Inverting a pixel with alpha
      // 128 and red 100 gives -100 + 128 = 28, which stays within [0, 128].
      const float nr = std::clamp(m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3] * a, 0.0f, a);
      const float ng = std::clamp(m[1][0] * r + m[1][1] * g + m[1][2] * b + m[1][3] * a, 0.0f, a);
      const float nb = std::clamp(m[2][0] * r + m[2][1] * g + m[2][2] * b + m[2][3] * a, 0.0f, a);
      const auto q = [k](float v) { return static_cast<std::uint32_t>(v * k + 0.5f); };
      // Packed back as alpha, red, green, blue, the same byte order as the read.
      line[x] = (q(a) << 24) | (q(nr) << 16) | (q(ng) << 8) | q(nb);
    }
  }
}

}  // namespace vidlark::mainwindow
