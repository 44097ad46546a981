/*
 * Sends one frame to the chosen effect, giving each effect only what it takes. Most effects take
 * just the picture, and the animated ones also take the frame time. Mission Control also takes the
 * bottom inset. Drunk Mode and Dream Sequence also take parts of the EffectState that the caller
 * carries from frame to frame. `none` passes the picture through.
 */
#include "pipeline/effects/VideoEffectPipeline.h"

#include "pipeline/effects/Anaglyph3DEffect.h"
#include "pipeline/effects/CableAccessEffect.h"
#include "pipeline/effects/CyberOpsEffect.h"
#include "pipeline/effects/DreamSequenceEffect.h"
#include "pipeline/effects/DrunkModeEffect.h"
#include "pipeline/effects/FlameEffect.h"
#include "pipeline/effects/MissionControlEffect.h"
#include "pipeline/effects/NightOpsEffect.h"
#include "pipeline/effects/NoirEffect.h"
#include "pipeline/effects/OldTVEffect.h"
#include "pipeline/effects/SecurityCamEffect.h"
#include "pipeline/effects/SnowEffect.h"
#include "pipeline/effects/ThermalEffect.h"
#include "pipeline/effects/VHSEffect.h"
#include "pipeline/effects/XRayEffect.h"

namespace vidlark::effects {

gfx::Image applyVideoEffect(VideoEffect effect, const gfx::Image& picture, double time, double bottomInset,
                            EffectState& state) {
  switch (effect) {
    case VideoEffect::none:
      // No effect: the picture is returned as it came.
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
      // Mission Control is the only effect given bottomInset.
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
  // Reached only for a value outside the listed enumerators, such as one cast from an unchecked
  // integer; the picture then passes through unchanged.
  return picture;
}

}  // namespace vidlark::effects
