/*
 * Builds the effects' warp and colour kernels, each once in a function-local static, plus the
 * helpers that apply them. The warps read arguments through argument(). The thermal kernel divides
 * alpha out of premultiplied pixels, maps the straight colour through thermalRamp and multiplies
 * alpha back in. It works four pixels a step, with a scalar loop for the rest.
 */
#include "effects/EffectKernels.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace vidlark::effects {

namespace {

// The five ramp colours at luminance 0, 0.25, 0.5, 0.75 and 1; thermalRamp interpolates between
// neighbouring stops.
constexpr std::array<std::array<float, 3>, 5> kThermalStops = {{
    {0.0f, 0.0f, 0.25f},
    {0.0f, 0.1f, 1.0f},
    {0.0f, 1.0f, 0.4f},
    {1.0f, 0.95f, 0.0f},
    {1.0f, 0.05f, 0.0f},
}};

double argument(std::span<const double> arguments, std::size_t index) {
  // A missing argument reads 0, so a warp given too few arguments shifts by zero amplitude.
  return index < arguments.size() ? arguments[index] : 0.0;
}

}  // namespace

const std::optional<gfx::WarpKernel>& oldTVWaveKernel() {
  static const std::optional<gfx::WarpKernel> kernel =
      gfx::WarpKernel::makeSeparable("oldTVWave", [](double y, std::span<const double> a) {
        return argument(a, 0) * std::sin(y * argument(a, 1) + argument(a, 2));
      });
  return kernel;
}

const std::optional<gfx::WarpKernel>& vhsWaveKernel() {
  static const std::optional<gfx::WarpKernel> kernel =
      gfx::WarpKernel::makeSeparable("vhsWave", [](double y, std::span<const double> a) {
        return argument(a, 0) * std::sin(y * argument(a, 1) + argument(a, 2)) +
               argument(a, 3) * std::sin(y * argument(a, 4) + argument(a, 5));
      });
  return kernel;
}

const std::optional<gfx::WarpKernel>& dreamRippleKernel() {
  static const std::optional<gfx::WarpKernel> kernel = gfx::WarpKernel::makeSeparable(
      "dreamRipple",
      [](double y, std::span<const double> a) { return argument(a, 0) * std::sin(y * 0.015 + argument(a, 1) * 0.6); },
      [](double x, std::span<const double> a) { return argument(a, 0) * std::sin(x * 0.013 + argument(a, 1) * 0.5); });
  return kernel;
}

namespace {

// The ramp of thermalMap() written once for a plain float and for four lanes of a vector (the quarter's stop picked
// by selects rather than read from the table), so that the kernel runs four pixels a step; the same operations on
// the same values either way.
typedef float Lanes4 __attribute__((vector_size(16)));

template <typename T>
struct ThermalColor {
  T r, g, b;
};

template <typename T>
ThermalColor<T> thermalRamp(T red, T green, T blue) {
  const T lum = 0.299f * red + 0.587f * green + 0.114f * blue;
  // For float these are bools; for Lanes4 they are per-lane masks, and the conditional operator
  // then selects lane by lane.
  const auto q0 = lum < 0.25f, q1 = lum < 0.5f, q2 = lum < 0.75f;
  auto pick = [&](float v0, float v1, float v2, float v3) -> T {
    // T{} + v puts the constant in every lane. The nested selects give v0 below 0.25, v1 below
    // 0.5, v2 below 0.75, else v3.
    const T v = q2 ? T{} + v2 : T{} + v3;
    const T u = q1 ? T{} + v1 : v;
    return q0 ? T{} + v0 : u;
  };
  // The quarter lum falls in; the factor is not clamped, so values outside 0...1 extrapolate the end quarters.
  const T k = (lum - pick(0.0f, 0.25f, 0.5f, 0.75f)) / 0.25f;
  constexpr auto& S = kThermalStops;
  auto channel = [&](std::size_t c) -> T {
    const T from = pick(S[0][c], S[1][c], S[2][c], S[3][c]);
    const T step = pick(S[1][c] - S[0][c], S[2][c] - S[1][c], S[3][c] - S[2][c], S[4][c] - S[3][c]);
    // Example: lum 0.6 picks base 0.5, so k = 0.4 and the colour is (0 + 1·0.4, 1 − 0.05·0.4, 0.4
    // − 0.4·0.4) = (0.4, 0.98, 0.24).
    return from + step * k;
  };
  return {channel(0), channel(1), channel(2)};
}

Lanes4 loadLanes(const float* p) {
  Lanes4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void storeLanes(float* p, Lanes4 v) {
  std::memcpy(p, &v, sizeof v);
}

// 4 x 4 transpose: four pixels to four channels and back.
void transpose(Lanes4& a, Lanes4& b, Lanes4& c, Lanes4& d) {
  // Each loaded vector holds one pixel's r, g, b, a. The transpose makes them four reds, greens,
  // blues and alphas, and a second transpose turns them back.
  const Lanes4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Lanes4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
  b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
  c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
  d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

}  // namespace

std::array<float, 3> thermalMap(float red, float green, float blue) {
  const ThermalColor<float> c = thermalRamp(red, green, blue);
  return {c.r, c.g, c.b};
}

const std::optional<gfx::ColorKernel>& thermalMapKernel() {
  static const std::optional<gfx::ColorKernel> kernel =
      gfx::ColorKernel::make("thermalMap", [](gfx::Pixel* pixels, int count, std::span<const double>) {
        // The pixels are read as a run of floats, four per pixel in r, g, b, a order, so pixel i
        // starts at float 4i.
        float* p = &pixels[0].r;
        int i = 0;
        for (; i + 4 <= count; i += 4) {
          float* q = p + 4 * i;
          // Before the transpose these hold pixels i to i + 3, not channels.
          Lanes4 r = loadLanes(q), g = loadLanes(q + 4), b = loadLanes(q + 8), a = loadLanes(q + 12);
          transpose(r, g, b, a);
          const auto visible = a > 0;
          const Lanes4 zero{}, one = zero + 1;
          // Lanes with no alpha divide by 1 instead of 0 and are zeroed below, as in the scalar
          // path.
          const Lanes4 inv = one / (visible ? a : one);
          const ThermalColor<Lanes4> c = thermalRamp(r * inv, g * inv, b * inv);
          r = visible ? c.r * a : zero;
          g = visible ? c.g * a : zero;
          b = visible ? c.b * a : zero;
          a = visible ? a : zero;
          transpose(r, g, b, a);
          storeLanes(q, r);
          storeLanes(q + 4, g);
          storeLanes(q + 8, b);
          storeLanes(q + 12, a);
        }
        // The count % 4 leftover pixels: for 10 pixels the vector loop covers 8 and this loop the
        // last 2.
        for (; i < count; ++i) {
          gfx::Pixel& px = pixels[i];
          // Written as !(a > 0) so a NaN alpha is cleared too, matching the vector mask.
          if (!(px.a > 0)) {
            px = {};
            continue;
          }
          const float inv = 1.0f / px.a;
          const ThermalColor<float> c = thermalRamp(px.r * inv, px.g * inv, px.b * inv);
          px = {c.r * px.a, c.g * px.a, c.b * px.a, px.a};
        }
      });
  return kernel;
}

gfx::Rect oldTVWaveRegionOfInterest(const gfx::Rect& destination) {
  // Grown sideways only, because this warp moves samples along x alone.
  return destination.grownBy(kOldTVWaveReach, 0);
}

gfx::Rect vhsWaveRegionOfInterest(const gfx::Rect& destination) {
  return destination.grownBy(kVHSWaveReach, 0);
}

gfx::RoiCallback dreamRippleRegionOfInterest(double amplitude) {
  return [amplitude](const gfx::Rect& destination) { return destination.grownBy(amplitude, amplitude); };
}

// Example: time −1 gives fmod −1, moved up by 20 pi to about 61.83; an infinite or NaN time gives
// 0.
double reducedDreamRippleTime(double time) {
  const double period = 20 * std::numbers::pi;
  const double reduced = std::fmod(time, period);
  if (!std::isfinite(reduced)) {
    return 0;
  }
  return reduced < 0 ? reduced + period : reduced;
}

std::optional<gfx::Image> applyWarpKernel(const gfx::WarpKernel& kernel, const gfx::Image& picture,
                                          const gfx::RoiCallback& regionOfInterest, std::vector<double> arguments) {
  const gfx::Rect extent = picture.extent();
  std::optional<gfx::Image> warped =
      kernel.apply(extent, regionOfInterest, picture.clampedToExtent(), std::move(arguments));
  if (!warped) {
    return std::nullopt;
  }
  // The clamped input has no edge, so the output is cropped back to the extent.
  return warped->cropped(extent);
}

}  // namespace vidlark::effects
