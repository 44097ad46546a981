#pragma once

#include <memory>

namespace vidlark::effects {

// What one effect keeps from one frame to the next (the pictures of earlier frames that it blends in). An effect
// that keeps something derives its own and names its maker in its descriptor; the render thread's EffectState makes
// it on the effect's first frame.
class KeptFrames {
 public:
  virtual ~KeptFrames() = default;
};

template <class Kept>
std::unique_ptr<KeptFrames> makeKept() {
  return std::make_unique<Kept>();
}

}  // namespace vidlark::effects
