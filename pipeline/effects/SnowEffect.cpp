/*
 * Draws falling snow. Two noise layers are each moved by their own fall and sway, cut down to dots
 * and blurred. They are screened together, coloured pale blue-white, faded to 60 percent and
 * screened over a slightly desaturated, cooled copy of the picture. The layer parameters come from
 * kSnowLayerA and kSnowLayerB, and snowLayerOffset alone decides how each layer moves with time.
 */
#include "pipeline/effects/SnowEffect.h"

#include <cmath>

#include "pipeline/effects/DotThreshold.h"
#include "pipeline/effects/EffectTime.h"
#include "platform/gfx/Filter.h"

namespace vidlark::effects {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

gfx::Point snowLayerOffset(const SnowLayer& layer, double width, double time) {
  // The fall wraps every 10000 units, which keeps the offset bounded for large times. For example,
  // layer A at t=200 falls 19000, which wraps to 9000; its seed of 0 adds nothing.
  const double fall = std::fmod(layer.fallSpeed * time, 10000.0) + layer.seed;
  // Sway is a sine of the layer's phase, scaled by the width fraction. Layer B on a 1920-wide
  // picture swings up to about 67 units either way.
  const double sway = std::sin(reducedPhase(layer.swayRate, time, layer.seed)) * layer.swayFraction * width;
  return {std::round(sway), -std::round(fall)};
}

Image makeSnowLayer(const SnowLayer& layer, const gfx::Rect& extent, double time) {
  const auto generator = gfx::Filter::make("CIRandomGenerator");
  // Without the random generator, or without its output, the layer is the empty image.
  if (!generator)
    return Image();
  const auto noise = generator->outputImage();
  if (!noise)
    return Image();
  const gfx::Point offset = snowLayerOffset(layer, extent.width, time);
  const Image moved = noise->transformed(gfx::Affine::translation(offset.x, offset.y)).cropped(extent);
  // The cut-off comes from the layer's contrast and brightness, and the dot strength from its blur
  // radius, before the blur is applied.
  const Image dots =
      dotThreshold(moved, extent, dotCutOff(layer.contrast, layer.brightness), dotStrengthForBlur(layer.blurRadius));
  return dots.applyingFilter("CIGaussianBlur", {{gfx::kCIInputRadiusKey, layer.blurRadius}}).cropped(extent);
}

Image applySnow(const Image& picture, double time) {
  const gfx::Rect e = picture.extent();
  const Image tinted =
      picture.applyingFilter("CIColorControls", {{gfx::kCIInputSaturationKey, 0.92}, {gfx::kCIInputContrastKey, 1.0}})
          .applyingFilter("CIColorMatrix", {{"inputRVector", Vector{0.97, 0, 0, 0}},
                                            {"inputGVector", Vector{0, 0.99, 0, 0}},
                                            {"inputBVector", Vector{0, 0, 1.06, 0}}});
  const Image a = makeSnowLayer(kSnowLayerA, e, time);
  const Image b = makeSnowLayer(kSnowLayerB, e, time);
  // Screening the two layers keeps the dots of both, each showing where the other is black.
  const Image flakes = b.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, a}});
  // False colour maps black to transparent and white to pale blue-white, so only the dots carry
  // colour.
  const Image coloured = flakes.applyingFilter(
      "CIFalseColor", {{"inputColor0", Color{0, 0, 0, 0}}, {"inputColor1", Color{0.9, 0.95, 1.0, 1}}});
  // Alpha is scaled to 0.6 so the picture shows through the flakes after the final screen.
  const Image faded = coloured.applyingFilter("CIColorMatrix", {{"inputAVector", Vector{0, 0, 0, 0.6}}});
  return faded.applyingFilter("CIScreenBlendMode", {{gfx::kCIInputBackgroundImageKey, tinted}}).cropped(e);
}

}  // namespace vidlark::effects
