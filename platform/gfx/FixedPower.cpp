#include "platform/gfx/FixedPower.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/gfx/FastPow.h"
#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>
#endif

namespace vidlark::gfx::detail {

namespace {

constexpr double kFitTolerance = 3e-6;

std::uint32_t bitsOf(float x) {
  std::uint32_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

float fromBits(std::uint32_t b) {
  float x;
  std::memcpy(&x, &b, sizeof x);
  return x;
}

// Solves the (degree + 1)-square system a c = b by elimination with partial pivoting.
template <std::size_t N>
std::array<double, N> solved(std::array<std::array<double, N>, N> a, std::array<double, N> b, int n) {
  for (int i = 0; i < n; ++i) {
    int pivot = i;
    for (int r = i + 1; r < n; ++r) {
      if (std::abs(a[r][i]) > std::abs(a[pivot][i]))
        pivot = r;
    }
    std::swap(a[i], a[pivot]);
    std::swap(b[i], b[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == i)
        continue;
      const double f = a[r][i] / a[i][i];
      for (int c = i; c < n; ++c)
        a[r][c] -= f * a[i][c];
      b[r] -= f * b[i];
    }
  }
  std::array<double, N> c{};
  for (int i = 0; i < n; ++i)
    c[i] = b[i] / a[i][i];
  return c;
}

}  // namespace

FixedPower::FixedPower(float e) : e_(e) {
  // The polynomial through m^e at the Chebyshev extreme points (which include both ends, so that powers of two,
  // 1 among them, come out as the table has them) of the lowest degree that meets the tolerance, checked in the
  // float arithmetic it runs in.
  for (int d = 1; d <= kMaxDegree && !fitted_; ++d) {
    const int n = d + 1;
    std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> a{};
    std::array<double, kMaxDegree + 1> b{};
    for (int k = 0; k < n; ++k) {
      const double t = std::cos(k * M_PI / d);
      for (int j = 0; j < n; ++j)
        a[k][j] = std::pow(t, j);
      b[k] = std::pow((t + 3) / 2, double(e));
    }
    const auto c = solved(a, b, n);
    degree_ = d;
    for (int j = 0; j < n; ++j)
      coefficients_[static_cast<std::size_t>(d - j)] = static_cast<float>(c[static_cast<std::size_t>(j)]);
    double worst = 0;
    // The error of an interpolating polynomial of such low degree swings smoothly between the nodes: 512 steps find
    // its peaks (this runs each time a step is made, i.e. every frame).
    for (int i = 0; i <= 512; ++i) {
      const float t = static_cast<float>(-1 + 2.0 * i / 512);
      float v = coefficients_[0];
      for (int j = 1; j <= d; ++j)
        v = v * t + coefficients_[static_cast<std::size_t>(j)];
      worst = std::max(worst, std::abs(v / std::pow((double(t) + 3) / 2, double(e)) - 1));
    }
    fitted_ = worst <= kFitTolerance;
  }
  if (!fitted_)
    return;
  // Where both 2^(e k) and 2^(e (k + 1)) are normal, every product with m^e (which lies between 1 and 2^e) is too,
  // up to its final rounding.
  const double lowest = std::numeric_limits<float>::min(), highest = std::numeric_limits<float>::max();
  for (int field = 1; field < 255; ++field) {
    const double s0 = std::exp2(double(e) * (field - 127)), s1 = std::exp2(double(e) * (field - 126));
    if (std::min(s0, s1) >= lowest && std::max(s0, s1) <= highest)
      scale_[static_cast<std::size_t>(field)] = static_cast<float>(s0);
  }
}

float FixedPower::operator()(float x) const {
  const std::uint32_t bits = bitsOf(x);
  const std::uint32_t magnitude = bits & 0x7fffffffu;
  const std::uint32_t field = magnitude >> 23;
  const float s = scale_[field];
  if (field == 0 && e_ != 0)
    return 0.0f;
  if (s == 0)
    return powSigned(x, e_);
  const float t = 2 * fromBits((magnitude & 0x007fffffu) | 0x3f800000u) - 3;
  float v = coefficients_[0];
  for (int j = 1; j <= degree_; ++j)
    v = v * t + coefficients_[static_cast<std::size_t>(j)];
  const float r = v * s;
  return fromBits(bitsOf(r) | (bits & 0x80000000u));
}

#if VIDLARK_GFX_HAS_WIDE_LOOPS
namespace {

// The loop for one degree, so that the polynomial is unrolled with its coefficients in registers.
template <int Degree>
VIDLARK_GFX_WIDE int raiseEights(const FixedPower& power, float* values, int n, const float* coefficients,
                                 const float* scale, bool zeroByTable) {
  const __m256i magnitudeMask = _mm256_set1_epi32(0x7fffffff);
  const __m256i mantissaMask = _mm256_set1_epi32(0x007fffff);
  const __m256i one = _mm256_set1_epi32(0x3f800000);
  const __m256 two = _mm256_set1_ps(2.0f), three = _mm256_set1_ps(3.0f);
  __m256 c[Degree + 1];
  for (int j = 0; j <= Degree; ++j)
    c[j] = _mm256_set1_ps(coefficients[j]);
  // The table's entries for [2^-15, 2), where colour values lie, in two registers: a pair of permutes picks them
  // far faster than a gather, which takes the rest.
  constexpr int kWindowFirst = 112;
  const __m256 windowLow = _mm256_loadu_ps(scale + kWindowFirst);
  const __m256 windowHigh = _mm256_loadu_ps(scale + kWindowFirst + 8);
  const __m256i windowFirst = _mm256_set1_epi32(kWindowFirst);
  const __m256i zero = _mm256_setzero_si256();
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256i bits = _mm256_castps_si256(_mm256_loadu_ps(values + k));
    const __m256i magnitude = _mm256_and_si256(bits, magnitudeMask);
    const __m256i field = _mm256_srli_epi32(magnitude, 23);
    const __m256i slot = _mm256_sub_epi32(field, windowFirst);
    const __m256i zeroField = _mm256_cmpeq_epi32(field, zero);
    // In the window: 0 <= slot < 16. Zero lanes have a table entry of 0, which the permutes give them too.
    const __m256i inWindow = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(slot, 4), zero), zeroField);
    __m256 s;
    if (_mm256_movemask_epi8(inWindow) == -1) {
      const __m256 picked =
          _mm256_blendv_ps(_mm256_permutevar8x32_ps(windowLow, slot), _mm256_permutevar8x32_ps(windowHigh, slot),
                           _mm256_castsi256_ps(_mm256_slli_epi32(slot, 28)));
      s = _mm256_andnot_ps(_mm256_castsi256_ps(zeroField), picked);
    } else {
      s = _mm256_i32gather_ps(scale, field, 4);
    }
    const __m256 missing = _mm256_cmp_ps(s, _mm256_setzero_ps(), _CMP_EQ_OQ);
    const __m256 byTable =
        zeroByTable ? _mm256_castsi256_ps(_mm256_cmpeq_epi32(field, _mm256_setzero_si256())) : _mm256_setzero_ps();
    if (!_mm256_testc_ps(byTable, missing)) {
      for (int j = 0; j < 8; ++j)
        values[k + j] = power(values[k + j]);
      continue;
    }
    const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(magnitude, mantissaMask), one));
    const __m256 t = _mm256_fmsub_ps(two, m, three);
    __m256 v = c[0];
    for (int j = 1; j <= Degree; ++j)
      v = _mm256_fmadd_ps(v, t, c[j]);
    // Zero lanes read a scale of 0 and so give 0; the sign goes back on.
    const __m256 r = _mm256_mul_ps(v, s);
    const __m256i sign = _mm256_andnot_si256(magnitudeMask, bits);
    _mm256_storeu_ps(values + k, _mm256_castsi256_ps(_mm256_or_si256(_mm256_castps_si256(r), sign)));
  }
  return k;
}

template <int... Degrees>
int raiseEightsOfDegree(int degree, const FixedPower& power, float* values, int n, const float* coefficients,
                        const float* scale, bool zeroByTable, std::integer_sequence<int, Degrees...>) {
  int done = 0;
  ((degree == Degrees ? (done = raiseEights<Degrees>(power, values, n, coefficients, scale, zeroByTable), true)
                      : false) ||
   ...);
  return done;
}

}  // namespace

int FixedPower::raiseWide(float* values, int n) const {
  // Lanes without a table entry that still take the table: zero and values too small to be normal give 0 (x^0 is
  // 1 even there, so not for e = 0).
  return raiseEightsOfDegree(degree_, *this, values, n, coefficients_.data(), scale_.data(), e_ != 0,
                             std::make_integer_sequence<int, kMaxDegree + 1>{});
}
#endif

void FixedPower::applyInPlace(float* values, int n) const {
  int i = 0;
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops() && fitted_)
    i = raiseWide(values, n);
#endif
  for (; i < n; ++i)
    values[i] = (*this)(values[i]);
}

}  // namespace vidlark::gfx::detail
