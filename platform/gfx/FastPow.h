#pragma once

#include <cstdint>
#include <cstring>

namespace vidlark::gfx::detail {

// The nearest whole number of |v| < 2^22 (halves away from zero), as a float.
__attribute__((always_inline)) inline float nearestInteger(float v) {
  return static_cast<float>(static_cast<int>(v + (v >= 0 ? 0.5f : -0.5f)));
}

// x to the power e for x >= 0 as exp2(e log2 x), written so that a loop of it vectorises (std::pow does not, and
// it was the cost of a gamma step over a frame). Relative error below 1e-6 wherever the result is a normal float;
// x = 0 and x below the smallest normal float give 0, infinity gives infinity (for e > 0), NaN stays NaN. For the
// exponents of colour steps (|e| up to a few thousand).
__attribute__((always_inline)) inline float powNonNegative(float x, float e) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  // x = m 2^k with m in [sqrt(1/2), sqrt(2)), where the series below converges fastest.
  int k = static_cast<int>(bits >> 23) - 127;
  std::uint32_t mantissaBits = (bits & 0x007fffffu) | 0x3f800000u;
  float m;
  std::memcpy(&m, &mantissaBits, sizeof m);
  const bool high = m > 1.41421356f;
  m = high ? m * 0.5f : m;
  k = high ? k + 1 : k;
  // ln m = 2 atanh(t), t = (m - 1) / (m + 1), |t| <= 0.172: five odd terms leave an error near 1e-10.
  const float t = (m - 1.0f) / (m + 1.0f);
  const float t2 = t * t;
  const float series = 1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9))));
  const float log2m = 2.8853900817779268f * t * series;  // 2 / ln 2
  // e log2 x = e k + e log2 m, with e split so that its high part times k is exact: the whole part of the product
  // then takes nothing from the precision of the fraction that the series below works on.
  std::uint32_t eBits;
  std::memcpy(&eBits, &e, sizeof eBits);
  eBits &= 0xffffff00u;
  float eHigh;
  std::memcpy(&eHigh, &eBits, sizeof eHigh);
  const float kf = static_cast<float>(k);
  const float whole = eHigh * kf;
  const float wholeN = nearestInteger(whole);
  float f = (whole - wholeN) + ((e - eHigh) * kf + e * log2m);
  const float fN = nearestInteger(f);
  f -= fN;
  float n = wholeN + fN;
  // Beyond the float range: 2^-150 rounds to 0, 2^129 to infinity.
  n = n < -150.0f ? -150.0f : (n > 129.0f ? 129.0f : n);
  // 2^y = 2^n 2^f, |f| <= 0.5; 2^f by its series in f ln 2 to the seventh power.
  const float p =
      1.0f +
      f * (0.69314718f +
           f * (0.24022651f +
                f * (0.05550411f + f * (0.00961813f + f * (0.00133336f + f * (1.5403530e-4f + f * 1.5252734e-5f))))));
  // 2^n as two normal powers of two (n split in halves), so that results below the normal range and above it
  // round as the multiply makes them.
  const int ni = static_cast<int>(n);
  const int n1 = ni / 2, n2 = ni - n1;
  const std::uint32_t bits1 = static_cast<std::uint32_t>(n1 + 127) << 23, bits2 = static_cast<std::uint32_t>(n2 + 127)
                                                                                  << 23;
  float s1, s2;
  std::memcpy(&s1, &bits1, sizeof s1);
  std::memcpy(&s2, &bits2, sizeof s2);
  float r = p * s1 * s2;
  // Zero and values too small to be normal give 0; infinity and NaN come out as the plain arithmetic gives them.
  r = x < 1.17549435e-38f ? 0.0f : r;
  r = x == x ? r : x;
  r = x > 3.40282347e38f ? (e > 0 ? x : (e < 0 ? 0.0f : 1.0f)) : r;
  return e == 0 ? 1.0f : r;
}

// The sign kept: -(-x)^e for negative x (the gamma step's rule for values below 0).
__attribute__((always_inline)) inline float powSigned(float x, float e) {
  const float r = powNonNegative(x < 0 ? -x : x, e);
  return x < 0 ? -r : r;
}

}  // namespace vidlark::gfx::detail
