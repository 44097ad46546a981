#include "pipeline/effects/VideoEffectPipeline.h"

#include "pipeline/effects/Anaglyph3DEffect.h"
#include "pipeline/effects/NightOpsEffect.h"
#include "pipeline/effects/NoirEffect.h"
#include "pipeline/effects/OldTVEffect.h"
#include "pipeline/effects/SecurityCamEffect.h"
#include "pipeline/effects/ThermalEffect.h"
#include "pipeline/effects/XRayEffect.h"

namespace vidlark::effects {

namespace {

// A case whose renderer is not built yet keeps the contract: the picture, cropped to its extent.
gfx::Image passThrough(const gfx::Image& picture) {
  return picture.cropped(picture.extent());
}

}  // namespace

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
  (void)bottomInset;
  (void)state;
  switch (effect) {
    case VideoEffect::none:
      return picture;
    case VideoEffect::oldTV:
      return applyOldTV(picture, time);
    case VideoEffect::securityCam:
      return applySecurityCam(picture, time);
    case VideoEffect::thermal:
      return applyThermal(picture);
    case VideoEffect::anaglyph3D:
      return applyAnaglyph3D(picture);
    case VideoEffect::nightOps:
      return applyNightOps(picture);
    case VideoEffect::xray:
      return applyXRay(picture);
    case VideoEffect::noir:
      return applyNoir(picture);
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
