#include "pipeline/effects/VideoEffectPipeline.h"


namespace vidlark::effects {

namespace {

// A case whose renderer is not built yet keeps the contract: the picture, cropped to its extent.
gfx::Image passThrough(const gfx::Image& picture) {
  return picture.cropped(picture.extent());
}

}  // namespace

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
  (void)time;
  (void)bottomInset;
  (void)state;
  switch (effect) {
    case VideoEffect::none:
      return picture;
    case VideoEffect::oldTV:
    case VideoEffect::securityCam:
    case VideoEffect::thermal:
    case VideoEffect::anaglyph3D:
    case VideoEffect::nightOps:
    case VideoEffect::xray:
    case VideoEffect::noir:
    case VideoEffect::flame:
    case VideoEffect::vhs:
    case VideoEffect::snow:
    case VideoEffect::cyberOps:
    case VideoEffect::cableAccess:
    case VideoEffect::drunkMode:
    case VideoEffect::missionControl:
    case VideoEffect::dreamSequence:
      return passThrough(picture);
  }
  return picture;
}

}  // namespace vidlark::effects
