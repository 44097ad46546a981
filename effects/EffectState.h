#pragma once

#include <array>
#include <memory>

#include "effects/KeptAssetMaker.h"
#include "effects/KeptFrames.h"
#include "effects/KeptPicture.h"
#include "effects/VideoEffect.h"

namespace vidlark::effects {

struct EffectDescriptor;

// What the effects keep from one frame to the next: each effect's own kept frames, the renderer that gives kept
// pictures pixels of their own and the maker of the patterns and layers they keep for many frames. The compositor
// owns one for the life of its render thread and hands it to every effect call; only that thread touches it, so it
// needs no lock (the maker's executor runs only the jobs handed to it).
class EffectState {
 public:
  // `keeperThreads`: the threads of the render that the effects run in, for the kept pictures' renders too.
  // `pieceExecutor`: where kept patterns and layers are made (see KeptAssetMaker); none: at once, in the frame.
  explicit EffectState(int keeperThreads = 2, KeptAssetMaker::Executor pieceExecutor = {})
      : keeper_(keeperThreads), pieces_(std::move(pieceExecutor)) {}

  // The kept frames of the descriptor's effect, made on its first frame and never cleared, so that selecting the
  // effect again starts from what it kept the time before; null for an effect that keeps nothing.
  KeptFrames* keptFramesOf(const EffectDescriptor& descriptor);

  KeptPictureRenderer& keeper() { return keeper_; }
  KeptAssetMaker& pieces() { return pieces_; }

 private:
  std::array<std::unique_ptr<KeptFrames>, allVideoEffects.size()> kept_;
  KeptPictureRenderer keeper_;
  KeptAssetMaker pieces_;
};

}  // namespace vidlark::effects
