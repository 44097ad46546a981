#pragma once

namespace vidlark::effects {

// What the effects keep from one frame to the next (the pictures of earlier frames that some effects blend in).
// The compositor owns one for the life of its render thread and hands it to every effect call; only that thread
// touches it, so it needs no lock. Effects that keep nothing ignore it.
struct EffectState {};

}  // namespace vidlark::effects
