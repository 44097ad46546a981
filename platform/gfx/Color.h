#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace vidlark::gfx {

// A colour given as a parameter (Core Image's CIColor): red, green, blue in sRGB (gamma-encoded, 0...1) and a
// straight (not premultiplied) alpha. Filters linearise it before use.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const Color&) const = default;
};

// A vector parameter (Core Image's CIVector) of up to four components; missing components read as 0. Positions
// use x and y; colour-matrix rows are working-space values used as they stand.
class Vector {
 public:
  Vector() = default;
  Vector(std::initializer_list<double> values) {
    for (double v : values) {
      if (count_ < 4)
        values_[count_++] = v;
    }
  }
  Vector(double x, double y) : values_{x, y, 0, 0}, count_(2) {}
  Vector(double x, double y, double z, double w) : values_{x, y, z, w}, count_(4) {}

  std::size_t count() const { return count_; }
  double operator[](std::size_t i) const { return i < 4 ? values_[i] : 0.0; }
  double x() const { return values_[0]; }
  double y() const { return values_[1]; }
  double z() const { return values_[2]; }
  double w() const { return values_[3]; }
  bool operator==(const Vector&) const = default;

 private:
  std::array<double, 4> values_{0, 0, 0, 0};
  std::size_t count_ = 0;
};

// A working-space pixel: linear light, sRGB primaries, premultiplied alpha, not clamped.
struct Pixel {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const Pixel&) const = default;
};

// The sRGB transfer curve, both ways, on single values (not clamped: negative values mirror the curve).
double srgbToLinear(double encoded);
double linearToSrgb(double linear);

// A parameter colour in the working space: linearised and premultiplied.
Pixel workingColor(const Color& color);

namespace detail {
// 8-bit sRGB code to linear value.
const std::array<float, 256>& linearFromSrgb8();
// Linear value in 0...1 quantised to 1/kEncodeSteps, to 8-bit sRGB code; readable three bytes past the last code.
inline constexpr int kEncodeSteps = 65535;
const std::uint8_t* srgb8FromLinear();
}  // namespace detail

}  // namespace vidlark::gfx
