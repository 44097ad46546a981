#include "effects/EffectKernels.h"

#include <cmath>
#include <numbers>

namespace vidlark::effects {

namespace {

constexpr std::array<std::array<float, 3>, 5> kThermalStops = {{
    {0.0f, 0.0f, 0.25f},
    {0.0f, 0.1f, 1.0f},
    {0.0f, 1.0f, 0.4f},
    {1.0f, 0.95f, 0.0f},
    {1.0f, 0.05f, 0.0f},
}};

double argument(std::span<const double> arguments, std::size_t index) {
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

std::array<float, 3> thermalMap(float red, float green, float blue) {
  const float lum = 0.299f * red + 0.587f * green + 0.114f * blue;
  // The quarter lum falls in; the factor is not clamped, so values outside 0...1 extrapolate the end quarters.
  const int quarter = lum < 0.25f ? 0 : lum < 0.5f ? 1 : lum < 0.75f ? 2 : 3;
  const float k = (lum - 0.25f * static_cast<float>(quarter)) / 0.25f;
  const auto& from = kThermalStops[static_cast<std::size_t>(quarter)];
  const auto& to = kThermalStops[static_cast<std::size_t>(quarter) + 1];
  return {from[0] + (to[0] - from[0]) * k, from[1] + (to[1] - from[1]) * k, from[2] + (to[2] - from[2]) * k};
}

const std::optional<gfx::ColorKernel>& thermalMapKernel() {
  static const std::optional<gfx::ColorKernel> kernel =
      gfx::ColorKernel::make("thermalMap", [](gfx::Pixel* pixels, int count, std::span<const double>) {
        for (int i = 0; i < count; ++i) {
          gfx::Pixel& p = pixels[i];
          if (!(p.a > 0)) {
            p = {};
            continue;
          }
          const float inv = 1.0f / p.a;
          const auto c = thermalMap(p.r * inv, p.g * inv, p.b * inv);
          p = {c[0] * p.a, c[1] * p.a, c[2] * p.a, p.a};
        }
      });
  return kernel;
}

gfx::Rect oldTVWaveRegionOfInterest(const gfx::Rect& destination) {
  return destination.grownBy(kOldTVWaveReach, 0);
}

gfx::Rect vhsWaveRegionOfInterest(const gfx::Rect& destination) {
  return destination.grownBy(kVHSWaveReach, 0);
}

gfx::RoiCallback dreamRippleRegionOfInterest(double amplitude) {
  return [amplitude](const gfx::Rect& destination) { return destination.grownBy(amplitude, amplitude); };
}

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
  return warped->cropped(extent);
}

}  // namespace vidlark::effects
