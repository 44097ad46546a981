#pragma once

#include "effects/DreamEchoFrame.h"
#include "effects/DrunkTrailFrames.h"
#include "effects/KeptPicture.h"

namespace vidlark::effects {

// What the effects keep from one frame to the next (the pictures of earlier frames that some effects blend in).
// The compositor owns one for the life of its render thread and hands it to every effect call; only that thread
// touches it, so it needs no lock. Effects that keep nothing ignore it.
struct EffectState {
  DrunkTrailFrames drunkTrail;
  DreamEchoFrame dreamEcho;
  // Renders the kept pictures into pixels of their own.
  KeptPictureRenderer keeper;
};

}  // namespace vidlark::effects
