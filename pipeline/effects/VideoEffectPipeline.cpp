#include "pipeline/effects/VideoEffectPipeline.h"

namespace vidlark::effects {

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset) {
  (void)time;
  (void)bottomInset;
  // Effects not built yet pass the picture through; each effect's renderer takes its case here.
  switch (effect) {
    case VideoEffect::none:
      return picture;
    case VideoEffect::oldTV:
    case VideoEffect::securityCam:
    case VideoEffect::flame:
    case VideoEffect::vhs:
    case VideoEffect::snow:
    case VideoEffect::cyberOps:
    case VideoEffect::cableAccess:
    case VideoEffect::drunkMode:
    case VideoEffect::dreamSequence:
    case VideoEffect::thermal:
    case VideoEffect::anaglyph3D:
    case VideoEffect::nightOps:
    case VideoEffect::xray:
    case VideoEffect::noir:
    case VideoEffect::missionControl:
      return picture.cropped(picture.extent());
  }
  return picture;
}

}  // namespace vidlark::effects
