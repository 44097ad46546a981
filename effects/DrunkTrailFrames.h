#pragma once

#include <array>
#include <optional>

#include "effects/KeptFrames.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Drunk Mode's motion trail: the graded pictures of the last three Drunk Mode frames, newest first, as rendered
// pixels. Kept for the life of the compositor and never cleared, so that selecting the effect again shows the
// old frames until they have been shifted out.
class DrunkTrailFrames : public KeptFrames {
 public:
  static constexpr int kSlots = 3;
  // The alpha each slot is laid over with, newest first.
  static constexpr std::array<double, kSlots> kAlphas{0.45, 0.30, 0.18};

  const std::optional<gfx::Image>& slot(int index) const { return slots_[index]; }
  int filledCount() const;

  // Slot 2 takes slot 1's picture, slot 1 takes slot 0's, slot 0 takes `newest`.
  void push(gfx::Image newest);

 private:
  std::array<std::optional<gfx::Image>, kSlots> slots_;
};

}  // namespace vidlark::effects
