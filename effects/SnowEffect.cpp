/*
 * Makes snow from two layers of thresholded noise. Each layer is kept as a scrolled pattern and
 * moved every frame by a whole-pixel fall and sway. applySnow screens the two layers together,
 * maps their brightness onto flakes that run from transparent to pale blue at 0.6 alpha, and
 * screens the result over a slightly cooled picture.
 */
#include "effects/SnowEffect.h"

#include <cmath>
#include <string>

#include "effects/DotThreshold.h"
#include "effects/EffectTime.h"
#include "effects/ScrolledPattern.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

using gfx::Color;
using gfx::Image;
using gfx::Vector;

gfx::Point snowLayerOffset(const SnowLayer& layer, double width, double time) {
  // The fall is wrapped at 10000 px before the seed is added. For example, layer A at t 200 falls
  // 95 × 200 = 19000 px, which wraps to 9000, while layer B adds its seed of 5531.
  const double fall = std::fmod(layer.fallSpeed * time, 10000.0) + layer.seed;
  const double sway = std::sin(reducedPhase(layer.swayRate, time, layer.seed)) * layer.swayFraction * width;
  // Both parts are rounded to whole pixels, and the fall is negated so the noise moves down in
  // y-up coordinates.
  return {std::round(sway), -std::round(fall)};
}

Image makeSnowLayer(const SnowLayer& layer, const gfx::Rect& extent, double time, KeptAssetMaker* maker) {
  // Without a noise source there is nothing to threshold, so the layer is empty.
  const std::optional<Image> noise = gfx::filters::randomNoise();
  if (!noise)
    return Image();
  // Every flake at full strength: a threshold ramp leaves most of them as faint as the stars of a night sky.
  const double cutOff = dotCutOff(layer.contrast, layer.brightness);
  const double strength = dotStrengthForBlur(layer.blurRadius);
  // The builder captures everything by value, since scrolledPattern may run it later on the
  // maker's thread.
  const PatternBuilder flakes = [noise = *noise, layer, cutOff, strength](const gfx::Rect& period) {
    // The seed picks the layer's own stretch of the noise.
    const Image stretch = noise.transformed(gfx::Affine::translation(0, -std::round(layer.seed)));
    // The noise is cut to the period rows and tiled vertically before it is thresholded and
    // blurred. The flakes therefore repeat every period, and the blur sees continuous rows across
    // the seam.
    return gfx::filters::gaussianBlur(
        solidDots(stretch.cropped(period).tiledVertically(), gfx::Rect::infinite(), cutOff, strength),
        layer.blurRadius);
  };
  const gfx::Point offset = snowLayerOffset(layer, extent.width, time);
  // Columns the sway may reach. For layer A at width 1280 this is ceil(12.8) + 1 = 14, and
  // |round(sway)| is at most 13.
  const int reach = static_cast<int>(std::ceil(layer.swayFraction * extent.width)) + 1;
  // The name is chosen by seed, so a layer with A's seed shares A's kept pattern.
  const std::string name = layer.seed == kSnowLayerA.seed ? "snowA" : "snowB";
  return scrolledPattern(name, extent, reach, flakes, static_cast<int>(offset.x), static_cast<int>(offset.y), maker);
}

Image applySnow(const Image& picture, double time, KeptAssetMaker* maker) {
  const gfx::Rect e = picture.extent();
  namespace filters = gfx::filters;
  const Image tinted = filters::colorMatrix(
      filters::colorControls(picture, {.saturation = 0.92, .contrast = 1.0}),
      {.red = Vector{0.97, 0, 0, 0}, .green = Vector{0, 0.99, 0, 0}, .blue = Vector{0, 0, 1.06, 0}});
  const Image a = makeSnowLayer(kSnowLayerA, e, time, maker);
  const Image b = makeSnowLayer(kSnowLayerB, e, time, maker);
  // Screening the two layers makes overlapping flakes brighter instead of letting one cover the
  // other.
  const Image flakes = filters::screenBlend(b, a);
  const Image coloured = filters::falseColor(flakes, {.color0 = Color{0, 0, 0, 0}, .color1 = Color{0.9, 0.95, 1.0, 1}});
  // The alpha row takes 0.6 of the coloured flakes' alpha before they are screened over the
  // picture.
  const Image faded = filters::colorMatrix(coloured, {.alpha = Vector{0, 0, 0, 0.6}});
  return filters::screenBlend(faded, tinted).cropped(e);
}

constexpr EffectDescriptor kSnowDescriptor{
    .effect = VideoEffect::snow,
    .rawValue = "snow",
    .displayName = "Snow",
    .symbolName = "snowflake",
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applySnow(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
