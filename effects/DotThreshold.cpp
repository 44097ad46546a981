/*
 * Makes sparse white dots and opaque noise out of a noise image through three per-pixel kernels.
 * Each kernel is built once, on first use, into a function-local static optional that stays empty
 * if making it fails. The public wrappers then return an empty image either when the kernel is
 * missing or when applying it gives nothing. dotCutOff and dotStrengthForBlur give the cut-off and
 * strength that the wrappers are called with.
 */
#include "effects/DotThreshold.h"

#include <algorithm>
#include <numbers>
#include <optional>

#include "platform/gfx/Kernel.h"

namespace vidlark::effects {

namespace {

// Arguments: cut-off, strength.
const std::optional<gfx::ColorKernel>& dotKernel() {
  static const std::optional<gfx::ColorKernel> kernel =
      gfx::ColorKernel::make("dotThreshold", [](gfx::Pixel* pixels, int count, std::span<const double> args) {
        const float cut = static_cast<float>(args[0]);
        // The 1e-9 floor keeps a cut-off at or above 1 from dividing by zero or flipping sign;
        // with cut 0.9 and strength 4, x = 0.95 maps to 2 and x = 1 to 4.
        const float scale = static_cast<float>(args[1] / std::max(1e-9, 1.0 - args[0]));
        const float top = static_cast<float>(args[1]);
        auto dot = [&](float x) { return std::clamp((x - cut) * scale, 0.0f, top); };
        for (int i = 0; i < count; ++i) {
          // Only the red channel is read, and alpha is forced to 1 so the output is opaque.
          const float v = dot(pixels[i].r);
          pixels[i] = {v, v, v, 1.0f};
        }
      });
  return kernel;
}

// Arguments: cut-off, strength.
const std::optional<gfx::ColorKernel>& solidDotKernel() {
  static const std::optional<gfx::ColorKernel> kernel =
      gfx::ColorKernel::make("solidDots", [](gfx::Pixel* pixels, int count, std::span<const double> args) {
        const float cut = static_cast<float>(args[0]);
        const float top = static_cast<float>(args[1]);
        for (int i = 0; i < count; ++i) {
          // Strictly above the cut-off: a value equal to it stays black.
          const float v = pixels[i].r > cut ? top : 0.0f;
          pixels[i] = {v, v, v, 1.0f};
        }
      });
  return kernel;
}

const std::optional<gfx::ColorKernel>& opaqueKernel() {
  static const std::optional<gfx::ColorKernel> kernel =
      gfx::ColorKernel::make("opaqueNoise", [](gfx::Pixel* pixels, int count, std::span<const double>) {
        for (int i = 0; i < count; ++i)
          pixels[i].a = 1.0f;
      });
  return kernel;
}

}  // namespace

double dotCutOff(double contrast, double brightness) {
  if (contrast == 0)
    return 1.0;
  // With contrast 0.5 and brightness -0.4 this gives 0.5 - 0.1 / 0.5 = 0.3; contrast 0 returns 1
  // instead of dividing by zero.
  return 0.5 - (0.5 + brightness) / contrast;
}

gfx::Image dotThreshold(const gfx::Image& noise, const gfx::Rect& extent, double cutOff, double strength) {
  const auto& kernel = dotKernel();
  if (!kernel)
    return gfx::Image();
  // A kernel that gives no image falls back to the empty image, like a missing kernel.
  return kernel->apply(extent, noise, {cutOff, strength}).value_or(gfx::Image());
}

gfx::Image solidDots(const gfx::Image& noise, const gfx::Rect& extent, double cutOff, double strength) {
  const auto& kernel = solidDotKernel();
  if (!kernel)
    return gfx::Image();
  return kernel->apply(extent, noise, {cutOff, strength}).value_or(gfx::Image());
}

gfx::Image opaqueNoise(const gfx::Image& noise, const gfx::Rect& extent) {
  const auto& kernel = opaqueKernel();
  if (!kernel)
    return gfx::Image();
  return kernel->apply(extent, noise).value_or(gfx::Image());
}

double dotStrengthForBlur(double sigma) {
  // Sigma 2 gives 8 pi, about 25.1; sigma 0.3 gives about 0.57, raised to 1 so a small blur never
  // dims the dot.
  return std::max(1.0, 2 * std::numbers::pi * sigma * sigma);
}

}  // namespace vidlark::effects
