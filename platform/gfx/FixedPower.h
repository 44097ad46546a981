#pragma once

#include <array>

namespace vidlark::gfx::detail {

// x to one power e, fixed when made, for a step that raises every pixel to it. For x = m 2^k with m in [1, 2):
// (2^k)^e comes from a table over k and m^e from a polynomial fitted to it on [1, 2) when made, which is a few
// multiply-adds and one table read instead of a logarithm and an exponential. Relative error below 1e-5 wherever
// the result is a normal float (values outside the table, and every value for an exponent that the polynomial does
// not fit, take powSigned()); the edge cases of powSigned(): the sign kept, 0 and values below the smallest normal
// float give 0, infinity gives infinity for e > 0 and 0 for e < 0, NaN stays NaN, and x^0 is 1.
class FixedPower {
 public:
  explicit FixedPower(float e);

  float exponent() const { return e_; }
  // Whether the polynomial fits m^e (else every value takes the series; large |e| only).
  bool fitted() const { return fitted_; }

  float operator()(float x) const;
  // Each of the n values raised in place.
  void applyInPlace(float* values, int n) const;

 private:
  // The AVX2 loop over whole groups of eight; returns how many it did.
  int raiseWide(float* values, int n) const;

  static constexpr int kMaxDegree = 8;
  float e_;
  bool fitted_ = false;
  int degree_ = 0;
  // In t = 2m - 3 (in [-1, 1), exact in floats), highest power first.
  std::array<float, kMaxDegree + 1> coefficients_{};
  // 2^(e (field - 127)) for each exponent field; 0 where that is not a normal float or the product with m^e could
  // leave the normal range. Values whose field has 0 there (and is not 0 itself) take the series.
  std::array<float, 256> scale_{};
};

}  // namespace vidlark::gfx::detail
