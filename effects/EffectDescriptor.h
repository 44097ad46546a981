#pragma once

#include <memory>
#include <string_view>

#include "effects/KeptAssetMaker.h"
#include "effects/KeptFrames.h"
#include "effects/KeptPicture.h"
#include "effects/VideoEffect.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// What a renderer gets besides the picture.
struct EffectFrame {
  double time;         // seconds since 2001-01-01 UTC
  double bottomInset;  // the bar reserve at the bottom of the frame
  // The effect's own kept frames, of the type its descriptor makes; null for an effect that keeps nothing.
  KeptFrames* kept;
  // Renders kept pictures into pixels of their own.
  KeptPictureRenderer& keeper;
  // Makes the patterns and drawn layers that effects keep for many frames; null: made at once.
  KeptAssetMaker* pieces = nullptr;
};

// Everything the rest of the system knows about one effect, defined once, in the effect's own file, and collected
// in the effect list (EffectList.h). The names table, the dispatch and the corner rule all read it.
struct EffectDescriptor {
  VideoEffect effect;
  std::string_view rawValue;     // the stored string; also the identifier
  std::string_view displayName;  // the text of the effect picker
  std::string_view symbolName;   // the symbol image shown beside it
  // Its readouts occupy the picture's top-left corner.
  bool blocksTopLeftCorner = false;
  // Never fails; returns a picture cropped to its input's extent.
  gfx::Image (*render)(const gfx::Image& picture, const EffectFrame& frame) = nullptr;
  // Null for an effect that keeps nothing from one frame to the next.
  std::unique_ptr<KeptFrames> (*makeKeptFrames)() = nullptr;
};

}  // namespace vidlark::effects
