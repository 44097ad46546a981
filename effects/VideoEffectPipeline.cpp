#include "effects/VideoEffectPipeline.h"

#include "effects/Anaglyph3DEffect.h"
#include "effects/CableAccessEffect.h"
#include "effects/CyberOpsEffect.h"
#include "effects/DreamSequenceEffect.h"
#include "effects/DrunkModeEffect.h"
#include "effects/FlameEffect.h"
#include "effects/MissionControlEffect.h"
#include "effects/NightOpsEffect.h"
#include "effects/NoirEffect.h"
#include "effects/OldTVEffect.h"
#include "effects/SecurityCamEffect.h"
#include "effects/SnowEffect.h"
#include "effects/ThermalEffect.h"
#include "effects/VHSEffect.h"
#include "effects/XRayEffect.h"

namespace vidlark::effects {

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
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
    case VideoEffect::vhs:
      return applyVHS(picture, time);
    case VideoEffect::cyberOps:
      return applyCyberOps(picture, time);
    case VideoEffect::cableAccess:
      return applyCableAccess(picture, time);
    case VideoEffect::missionControl:
      return applyMissionControl(picture, time, bottomInset);
    case VideoEffect::snow:
      return applySnow(picture, time);
    case VideoEffect::flame:
      return applyFlame(picture, time);
    case VideoEffect::drunkMode:
      return applyDrunkMode(picture, time, state.drunkTrail, state.keeper);
    case VideoEffect::dreamSequence:
      return applyDreamSequence(picture, time, state.dreamEcho, state.keeper);
  }
  return picture;
}

}  // namespace vidlark::effects
