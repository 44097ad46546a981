/*
 * Counts the filled trail slots and shifts the trail one slot older.
 */
#include "effects/DrunkTrailFrames.h"

#include <utility>

namespace vidlark::effects {

int DrunkTrailFrames::filledCount() const {
  int n = 0;
  for (const auto& s : slots_)
    n += s.has_value() ? 1 : 0;
  return n;
}

void DrunkTrailFrames::push(gfx::Image newest) {
  // Works from the end down, so each slot is read before it is overwritten.
  for (int i = kSlots - 1; i > 0; --i)
    slots_[i] = std::move(slots_[i - 1]);
  slots_[0] = std::move(newest);
}

}  // namespace vidlark::effects
