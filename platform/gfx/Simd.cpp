#include "platform/gfx/Simd.h"

#include <atomic>

namespace vidlark::gfx::detail {

namespace {

std::atomic<int> baselineHolds{0};

bool processorHasWideLoops() {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

}  // namespace

bool wideLoops() {
  static const bool supported = processorHasWideLoops();
  return supported && baselineHolds.load(std::memory_order_relaxed) == 0;
}

ScopedBaselineLoops::ScopedBaselineLoops() {
  baselineHolds.fetch_add(1, std::memory_order_relaxed);
}

ScopedBaselineLoops::~ScopedBaselineLoops() {
  baselineHolds.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace vidlark::gfx::detail
