#pragma once

#include "platform/gfx/Simd.h"

#if VIDLARK_GFX_HAS_WIDE_LOOPS
#include <immintrin.h>

namespace vidlark::gfx::detail {

// The pixel at lo in the low half of a register, the one at hi in the high half: two half-width loads, where a
// shuffle across the halves of two whole loads costs several steps on some processors. AVX2 alone, so that loops
// built without fused multiply-adds can take it too.
__attribute__((target("avx2"))) inline __m256 pixelPair(const float* lo, const float* hi) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(hi), 1);
}

}  // namespace vidlark::gfx::detail
#endif
