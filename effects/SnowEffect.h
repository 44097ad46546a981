#pragma once

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One falling layer of flakes.
struct SnowLayer {
  double fallSpeed;     // px/s, downwards
  double seed;          // added to the fall offset (px) and to the sway angle (rad)
  double swayFraction;  // sway amplitude as a fraction of the width
  double swayRate;      // rad/s
  double contrast;      // the grade that keeps only the top of the noise
  double brightness;
  double blurRadius;  // shapes each flake
};

// A: fast, fine, barely swaying. B: slower, wider sway, softer, on another stretch of the noise. The blurs of 0.4
// and 1.2 leave one-pixel specks and flakes of 2 to 3 pixels (the colouring squares the soft edge away), which a
// viewer does not read as snow at 1280 x 720; 0.75 and 2 make specks of 2 to 3 pixels and soft flakes of 4 to 6.
inline constexpr SnowLayer kSnowLayerA{95, 0, 0.01, 0.6, 9, -4.9946, 0.75};
inline constexpr SnowLayer kSnowLayerB{45, 5531, 0.035, 0.35, 8, -4.4988, 2.0};

// How far a layer's noise is moved at time t for a picture `width` wide: (sway, -fall), in whole pixels so that
// the one-pixel noise is not smeared by resampling before its threshold.
gfx::Point snowLayerOffset(const SnowLayer& layer, double width, double time);

// One layer of flakes over `extent`: opaque black with bright flakes (A: specks of 2 to 3 pixels, B: soft flakes of 4
// to 6), a few hundred of them; the empty image without noise. The flakes depend only on position and fall by whole
// pixels, so their pixels are worked out once per extent (through `maker`: see scrolledPattern) and every frame
// shows them moved.
gfx::Image makeSnowLayer(const SnowLayer& layer, const gfx::Rect& extent, double time, KeptAssetMaker* maker = nullptr);

// The picture slightly desaturated and cooled, with two layers of falling flakes screened over it.
gfx::Image applySnow(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

extern const EffectDescriptor kSnowDescriptor;

}  // namespace vidlark::effects
