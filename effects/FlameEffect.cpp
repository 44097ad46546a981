#include "effects/FlameEffect.h"

#include <cmath>
#include <optional>

#include "effects/DotThreshold.h"
#include "effects/EffectCompositing.h"
#include "effects/EffectTime.h"
#include "effects/ScrolledPattern.h"
#include "platform/gfx/Filter.h"

namespace vidlark::effects {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

namespace {

constexpr double kEmberBlur = 1.4;

std::optional<gfx::Filter> noiseGenerator() {
  return gfx::Filter::make("CIRandomGenerator");
}

// A linear gradient made by name, from colour0 at p0 to colour1 at p1, cropped to e; the empty image when it
// cannot be made.
Image linearMask(const gfx::Point& p0, const Color& c0, const gfx::Point& p1, const Color& c1, const gfx::Rect& e) {
  auto filter = gfx::Filter::make("CILinearGradient");
  if (!filter)
    return Image();
  filter->setValue("inputPoint0", Vector{p0.x, p0.y});
  filter->setValue("inputColor0", c0);
  filter->setValue("inputPoint1", Vector{p1.x, p1.y});
  filter->setValue("inputColor1", c1);
  const auto out = filter->outputImage();
  return out ? out->cropped(e) : Image();
}

Image spreadMask(const gfx::Rect& e) {
  auto filter = gfx::Filter::make("CIRadialGradient");
  if (!filter)
    return Image();
  filter->setValue(gfx::kCIInputCenterKey, Vector{e.x + e.width / 2, e.y});
  filter->setValue("inputRadius0", 0.35 * e.width);
  filter->setValue("inputRadius1", 0.85 * e.width);
  filter->setValue("inputColor0", Color{1, 1, 1, 1});
  filter->setValue("inputColor1", Color{1, 1, 1, 0.15});
  const auto out = filter->outputImage();
  return out ? out->cropped(e) : Image();
}

}  // namespace

double flameCopyOffset(const FlameNoiseCopy& copy, double time) {
  return std::fmod(copy.speed * time, 10000.0) + copy.seed;
}

double flameFlicker(double t) {
  return 0.02 * sinAt(9, t) + 0.015 * sinAt(23, t, 1.7);
}

gfx::Point emberOffset(double width, double t) {
  return {std::round(sinAt(1.3, t) * 0.02 * width), std::round(std::fmod(130 * t, 10000.0))};
}

Image makeFlames(const gfx::Rect& e, double t) {
  const auto generator = noiseGenerator();
  if (!generator)
    return Image();
  std::array<Image, 3> copies;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // The generator's picture is the same fixed noise for every output; one output per copy keeps the engine from
    // computing the three far-apart stretches as one block spanning all of them.
    const auto noise = generator->outputImage();
    if (!noise)
      return Image();
    const FlameNoiseCopy& c = kFlameNoiseCopies[i];
    // Taken literally, scaling by s, moving by off x s and scaling back by 1 / s cancel, leaving the noise at its
    // one-pixel grain, which the blur flattens into an even haze. The evident intent is a grain of 1 / s pixels
    // (about 28, 11 and 17): the noise enlarged by 1 / s and moved up by off.
    const gfx::Affine grain = gfx::Affine::translation(0, flameCopyOffset(c, t)).scaled(1 / c.scale, 1 / c.scale);
    const gfx::Rect reach = e.grownBy(3 * c.blur + 2, 3 * c.blur + 2);
    const gfx::Rect cells = grain.inverted().mapRect(reach).grownBy(2, 2);
    copies[i] = opaqueNoise(*noise, cells).transformed(grain).gaussianBlurred(c.blur).cropped(e);
  }
  const Image a = copies[1].applyingFilter("CIColorControls",
                                           {{gfx::kCIInputContrastKey, 1.6}, {gfx::kCIInputBrightnessKey, -0.15}});
  const Image b = copies[0].applyingFilter("CIColorControls",
                                           {{gfx::kCIInputContrastKey, 1.8}, {gfx::kCIInputBrightnessKey, -0.05}});
  const Image body = screen(a, b);
  // The body is clamped before it is displaced: pulled from below the frame's bottom edge it would be transparent
  // there, and the flames would stop short of the edge they lick up from in a dark ragged seam.
  const Image displaced = body.clampedToExtent()
                              .applyingFilter("CIDisplacementDistortion",
                                              {{"inputDisplacementImage", copies[2]}, {gfx::kCIInputScaleKey, 28}})
                              .cropped(e);
  const Image core =
      displaced.applyingFilter("CIColorControls", {{gfx::kCIInputContrastKey, 1.7}, {gfx::kCIInputBrightnessKey, 0.05}})
          .applyingFilter("CIFalseColor",
                          {{"inputColor0", Color{0.02, 0, 0, 0}}, {"inputColor1", Color{1, 0.85, 0.45, 1}}});
  const Image bodyColour = displaced.applyingFilter(
      "CIFalseColor", {{"inputColor0", Color{0.05, 0, 0, 0}}, {"inputColor1", Color{0.9, 0.3, 0.03, 1}}});
  const Image fire = screen(core, bodyColour);

  const double midX = e.x + e.width / 2;
  const Image heightMask = linearMask({midX, e.y}, {1, 1, 1, 0.6}, {midX, e.y + 0.4 * e.height}, {1, 1, 1, 0}, e);
  const Image mask =
      heightMask.applyingFilter("CIMultiplyCompositing", {{gfx::kCIInputBackgroundImageKey, spreadMask(e)}});
  return fire.applyingFilter("CIBlendWithMask",
                             {{gfx::kCIInputBackgroundImageKey, Image()}, {gfx::kCIInputMaskImageKey, mask}});
}

Image makeEmbers(const gfx::Rect& e, double t) {
  const auto generator = noiseGenerator();
  const auto noise = generator ? generator->outputImage() : std::nullopt;
  if (!noise)
    return Image();
  // The coloured embers depend only on position and rise by whole pixels: worked out once per extent, then moved.
  const PatternBuilder embers = [&](const gfx::Rect& period) {
    const Image dots = dotThreshold(noise->cropped(period).tiledVertically(), gfx::Rect::infinite(), kEmberCutOff,
                                    dotStrengthForBlur(kEmberBlur));
    return dots.applyingFilter("CIGaussianBlur", {{gfx::kCIInputRadiusKey, kEmberBlur}})
        .applyingFilter("CIFalseColor", {{"inputColor0", Color{0, 0, 0, 0}}, {"inputColor1", Color{1, 0.75, 0.25, 1}}});
  };
  const gfx::Point offset = emberOffset(e.width, t);
  const int reach = static_cast<int>(std::ceil(0.02 * e.width)) + 1;
  const Image coloured =
      scrolledPattern("embers", e, reach, embers, static_cast<int>(offset.x), static_cast<int>(offset.y));
  const double midX = e.x + e.width / 2;
  const Image fade = linearMask({midX, e.y}, {1, 1, 1, 0.6}, {midX, e.y + e.height}, {1, 1, 1, 0}, e);
  return coloured.applyingFilter("CIBlendWithMask",
                                 {{gfx::kCIInputBackgroundImageKey, Image()}, {gfx::kCIInputMaskImageKey, fade}});
}

Image applyFlame(const Image& picture, double t) {
  const gfx::Rect e = picture.extent();
  const Image warm = picture
                         .applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 1.1},
                                                             {gfx::kCIInputContrastKey, 1.05},
                                                             {gfx::kCIInputBrightnessKey, flameFlicker(t) - 0.01}})
                         .applyingFilter("CIColorMatrix", {{"inputRVector", Vector{1.1, 0, 0, 0}},
                                                           {"inputGVector", Vector{0, 0.96, 0, 0}},
                                                           {"inputBVector", Vector{0, 0, 0.75, 0}}});
  const Image flames = makeFlames(e, t);
  const Image embers = makeEmbers(e, t);
  const Image lit = screen(flames, warm);
  return screen(embers, lit).cropped(e);
}

}  // namespace vidlark::effects
