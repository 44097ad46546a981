/*
 * Converts colours between gamma-encoded sRGB and linear light, per value and through two lookup
 * tables built once, on first use. workingColor linearises the channels and premultiplies them by
 * alpha; the tables decode 8-bit codes and encode linear values quantised to kEncodeSteps.
 */
#include "platform/gfx/Color.h"

#include <cmath>
#include <vector>

namespace vidlark::gfx {

double srgbToLinear(double encoded) {
  const double v = std::abs(encoded);
  const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  // Mirroring the sign makes negative inputs follow the curve symmetrically, e.g. -0.5 maps to
  // -srgbToLinear(0.5).
  return encoded < 0 ? -linear : linear;
}

double linearToSrgb(double linear) {
  const double v = std::abs(linear);
  const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
  return linear < 0 ? -encoded : encoded;
}

Pixel workingColor(const Color& color) {
  const double a = color.alpha;
  return {static_cast<float>(srgbToLinear(color.red) * a), static_cast<float>(srgbToLinear(color.green) * a),
          static_cast<float>(srgbToLinear(color.blue) * a), static_cast<float>(a)};
}

namespace detail {

const std::array<float, 256>& linearFromSrgb8() {
  // A function-local static, so the table is built once and its construction is thread-safe in
  // C++11 and later.
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
      t[i] = static_cast<float>(srgbToLinear(i / 255.0));
    return t;
  }();
  return table;
}

const std::uint8_t* srgb8FromLinear() {
  static const std::vector<std::uint8_t> table = [] {
    // Three bytes past the last code, so that a gather of four bytes at any position stays inside the table.
    std::vector<std::uint8_t> t(kEncodeSteps + 4);
    // The bound is inclusive: i = kEncodeSteps is linear 1.0, and linearToSrgb(1.0) = 1.055 -
    // 0.055 = 1 gives code 255; the three trailing bytes stay zero.
    for (int i = 0; i <= kEncodeSteps; ++i) {
      t[i] = static_cast<std::uint8_t>(std::lround(linearToSrgb(static_cast<double>(i) / kEncodeSteps) * 255.0));
    }
    return t;
  }();
  return table.data();
}

}  // namespace detail
}  // namespace vidlark::gfx
