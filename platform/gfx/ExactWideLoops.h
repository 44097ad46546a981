#pragma once

#include "platform/gfx/Simd.h"

namespace vidlark::gfx::detail {

// Like simdDispatch, for loops that stand in for passes whose pixels were worked out by the baseline copy and must
// stay the same to the bit: the wide copy is built for AVX2 without FMA, so that no multiply and add are fused
// into one rounding, and every operation rounds as in the baseline.
template <typename Body>
__attribute__((target("avx2"))) void runWideUnfused(Body body) {
  body();
}

template <typename Body>
inline void exactDispatch(const Body& body) {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops()) {
    runWideUnfused(body);
    return;
  }
#endif
  body();
}

}  // namespace vidlark::gfx::detail
