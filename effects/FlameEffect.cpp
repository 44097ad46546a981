#include "effects/FlameEffect.h"

#include <cmath>
#include <optional>

#include "effects/DotThreshold.h"
#include "effects/EffectCompositing.h"
#include "effects/EffectTime.h"
#include "effects/ScrolledPattern.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

namespace {

constexpr double kEmberBlur = 1.4;

// A linear gradient from colour0 at p0 to colour1 at p1, cropped to e; the empty image when it
// cannot be made.
Image linearMask(const gfx::Point& p0, const Color& c0, const gfx::Point& p1, const Color& c1, const gfx::Rect& e) {
  const auto out = gfx::filters::linearGradient({.point0 = p0, .point1 = p1, .color0 = c0, .color1 = c1});
  return out ? out->cropped(e) : Image();
}

Image spreadMask(const gfx::Rect& e) {
  const auto out = gfx::filters::radialGradient({.center = {e.x + e.width / 2, e.y},
                                                 .radius0 = 0.35 * e.width,
                                                 .radius1 = 0.85 * e.width,
                                                 .color0 = Color{1, 1, 1, 1},
                                                 .color1 = Color{1, 1, 1, 0.15}});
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
  std::array<Image, 3> copies;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    // The generator's picture is the same fixed noise for every output; one output per copy keeps the engine from
    // computing the three far-apart stretches as one block spanning all of them.
    const auto noise = gfx::filters::randomNoise();
    if (!noise)
      return Image();
    const FlameNoiseCopy& c = kFlameNoiseCopies[i];
    // Taken literally, scaling by s, moving by off x s and scaling back by 1 / s cancel, leaving the noise at its
    // one-pixel grain, which the blur flattens into an even haze. The evident intent is a grain of 1 / s pixels
    // (about 28, 11 and 17): the noise enlarged by 1 / s and moved up by off. Even so the round grain gives no
    // tongues, so the body's grain is also drawn out upwards (`stretch`).
    const gfx::Affine grain =
        gfx::Affine::translation(0, flameCopyOffset(c, t)).scaled(1 / c.scale, c.stretch / c.scale);
    const gfx::Rect reach = e.grownBy(3 * c.blur + 2, 3 * c.blur + 2);
    const gfx::Rect cells = grain.inverted().mapRect(reach).grownBy(2, 2);
    copies[i] = opaqueNoise(*noise, cells).transformed(grain).gaussianBlurred(c.blur).cropped(e);
  }
  namespace filters = gfx::filters;
  const Image a = filters::colorControls(copies[1], {.brightness = -0.15, .contrast = 1.6});
  const Image b = filters::colorControls(copies[0], {.brightness = -0.05, .contrast = 1.8});
  const Image body = screen(a, b);
  // The body is clamped before it is displaced: pulled from below the frame's bottom edge it would be transparent
  // there, and the flames would stop short of the edge they lick up from in a dark ragged seam.
  const Image displaced = filters::displacementDistortion(body.clampedToExtent(), copies[2], 28).cropped(e);
  const Image core = filters::falseColor(filters::colorControls(displaced, {.brightness = 0.05, .contrast = 1.7}),
                                         {.color0 = Color{0.02, 0, 0, 0}, .color1 = Color{1, 0.85, 0.45, 1}});
  const Image bodyColour =
      filters::falseColor(displaced, {.color0 = Color{0.05, 0, 0, 0}, .color1 = Color{0.9, 0.3, 0.03, 1}});
  const Image fire = screen(core, bodyColour);

  const double midX = e.x + e.width / 2;
  const Image heightMask = linearMask({midX, e.y}, {1, 1, 1, 0.6}, {midX, e.y + 0.4 * e.height}, {1, 1, 1, 0}, e);
  const Image mask = filters::multiply(heightMask, spreadMask(e));
  return filters::blendWithMask(fire, Image(), mask);
}

Image makeEmbers(const gfx::Rect& e, double t, KeptAssetMaker* maker) {
  const auto noise = gfx::filters::randomNoise();
  if (!noise)
    return Image();
  // The coloured embers depend only on position and rise by whole pixels: worked out once per extent, then moved.
  const PatternBuilder embers = [noise = *noise](const gfx::Rect& period) {
    const Image dots = dotThreshold(noise.cropped(period).tiledVertically(), gfx::Rect::infinite(), kEmberCutOff,
                                    dotStrengthForBlur(kEmberBlur));
    return gfx::filters::falseColor(gfx::filters::gaussianBlur(dots, kEmberBlur),
                                    {.color0 = Color{0, 0, 0, 0}, .color1 = Color{1, 0.75, 0.25, 1}});
  };
  const gfx::Point offset = emberOffset(e.width, t);
  const int reach = static_cast<int>(std::ceil(0.02 * e.width)) + 1;
  const Image coloured =
      scrolledPattern("embers", e, reach, embers, static_cast<int>(offset.x), static_cast<int>(offset.y), maker);
  const double midX = e.x + e.width / 2;
  const Image fade = linearMask({midX, e.y}, {1, 1, 1, 0.6}, {midX, e.y + e.height}, {1, 1, 1, 0}, e);
  return gfx::filters::blendWithMask(coloured, Image(), fade);
}

Image applyFlame(const Image& picture, double t, KeptAssetMaker* maker) {
  const gfx::Rect e = picture.extent();
  const Image warm = gfx::filters::colorMatrix(
      gfx::filters::colorControls(picture, {.saturation = 1.1, .brightness = flameFlicker(t) - 0.01, .contrast = 1.05}),
      {.red = Vector{1.1, 0, 0, 0}, .green = Vector{0, 0.96, 0, 0}, .blue = Vector{0, 0, 0.75, 0}});
  const Image flames = makeFlames(e, t);
  const Image embers = makeEmbers(e, t, maker);
  const Image lit = screen(flames, warm);
  return screen(embers, lit).cropped(e);
}

constexpr EffectDescriptor kFlameDescriptor{
    .effect = VideoEffect::flame,
    .rawValue = "flame",
    .displayName = "Flame",
    .symbolName = "flame.fill",
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applyFlame(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
