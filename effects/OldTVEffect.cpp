/*
 * Builds the Old TV frame as one fixed chain of image steps, each taking the previous step's
 * image: a hard grey grade and vignette, an optional ripple warp, grain, a tear bar and scan
 * bands. The descriptor passes the renderer's frame time and asset maker into that chain, and the
 * picture's extent bounds every stage.
 */
#include "effects/OldTVEffect.h"

#include "effects/EffectKernels.h"
#include "effects/EffectTime.h"
#include "effects/GrainStep.h"
#include "effects/ScanBands.h"
#include "effects/TearBarStep.h"
#include "platform/gfx/Filters.h"

namespace vidlark::effects {

gfx::Image applyOldTV(const gfx::Image& picture, double time, KeptAssetMaker* maker) {
  const gfx::Rect extent = picture.extent();
  const double width = extent.width, height = extent.height;

  gfx::Image image = gfx::filters::vignette(
      gfx::filters::colorControls(picture, {.saturation = 0, .brightness = -0.03, .contrast = 2.1}),
      {.intensity = 2.2, .radius = 1.1});

  // When the ripple kernel is missing, or applyWarpKernel yields nothing, the graded image goes on
  // unwarped. The ripple's phase is reduced to one turn from t at kOldTVWaveRate.
  if (const std::optional<gfx::WarpKernel>& kernel = oldTVWaveKernel()) {
    if (std::optional<gfx::Image> rippled =
            applyWarpKernel(*kernel, image, oldTVWaveRegionOfInterest,
                            {kOldTVWaveAmplitude, kOldTVWaveFrequency, reducedPhase(kOldTVWaveRate, time)})) {
      image = *rippled;
    }
  }
  // Cuts the image back to the picture's extent, so that grain and the later steps start from an
  // image of the picture's own size.
  image = image.cropped(extent);

  image = applyGrain(image, extent, 0.16, maker);
  image = applyTearBar(image, kOldTVTearBar, width, height, time);
  image = layScanBands(image, width, height, time);
  // The final crop stops the composited layers from widening the output beyond the input's extent.
  return image.cropped(extent);
}

constexpr EffectDescriptor kOldTVDescriptor{
    .effect = VideoEffect::oldTV,
    .rawValue = "oldTV",
    .displayName = "Old TV",
    .symbolName = "tv",
    .render = [](const gfx::Image& picture,
                 const EffectFrame& frame) { return applyOldTV(picture, frame.time, frame.pieces); },
};

}  // namespace vidlark::effects
