/*
 * Builds the Old TV look in a fixed order. First comes a grey, hard, slightly darkened grade with
 * a vignette, then a wave warp when its kernel is available, then grain, a tear bar and scan
 * bands. The grain and bands are laid on after the warp, so they stay straight while the picture
 * ripples.
 */
#include "pipeline/effects/OldTVEffect.h"

#include "pipeline/effects/EffectKernels.h"
#include "pipeline/effects/EffectTime.h"
#include "pipeline/effects/GrainStep.h"
#include "pipeline/effects/ScanBands.h"
#include "pipeline/effects/TearBarStep.h"
#include "platform/gfx/Filter.h"

namespace vidlark::effects {

gfx::Image applyOldTV(const gfx::Image& picture, double time) {
  const gfx::Rect extent = picture.extent();
  const double width = extent.width, height = extent.height;

  // Saturation 0 removes colour, contrast 2.1 hardens it, and brightness -0.03 darkens it a little
  // before the vignette.
  gfx::Image image =
      picture
          .applyingFilter(
              "CIColorControls",
              {{gfx::kCIInputSaturationKey, 0.0}, {gfx::kCIInputContrastKey, 2.1}, {gfx::kCIInputBrightnessKey, -0.03}})
          .applyingFilter("CIVignette", {{gfx::kCIInputIntensityKey, 2.2}, {gfx::kCIInputRadiusKey, 1.1}});

  // Without a kernel, or when the warp produces nothing, the graded image goes on unwarped.
  if (const std::optional<gfx::WarpKernel>& kernel = oldTVWaveKernel()) {
    if (std::optional<gfx::Image> rippled =
            applyWarpKernel(*kernel, image, oldTVWaveRegionOfInterest,
                            {kOldTVWaveAmplitude, kOldTVWaveFrequency, reducedPhase(kOldTVWaveRate, time)})) {
      image = *rippled;
    }
  }
  // The picture is cut back to its extent before grain, tear bar and bands are applied to it.
  image = image.cropped(extent);

  image = applyGrain(image, extent, 0.16);
  image = applyTearBar(image, kOldTVTearBar, width, height, time);
  image = layScanBands(image, width, height, time);
  return image.cropped(extent);
}

}  // namespace vidlark::effects
