/*
 * Picks at run time which copy of the pixel loops runs. Processor features are probed into
 * function-local statics, and two process-wide counters override that result. The scoped objects'
 * constructors raise the counters and their destructors lower them.
 */
#include "platform/gfx/Simd.h"

#include <atomic>

namespace vidlark::gfx::detail {

namespace {

std::atomic<int> baselineHolds{0};
std::atomic<int> gatherHolds{0};

bool processorHasWideLoops() {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

bool processorGathersFast() {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  __builtin_cpu_init();
  return !(__builtin_cpu_is("znver1") || __builtin_cpu_is("znver2"));
#else
  return false;
#endif
}

}  // namespace

bool wideLoops() {
  // Probed on the first call only; later calls just read the counter.
  static const bool supported = processorHasWideLoops();
  return supported && baselineHolds.load(std::memory_order_relaxed) == 0;
}

bool gatherLoops() {
  static const bool fast = processorGathersFast();
  // A gather hold makes gathers run where they are slow, but never turns the wide loops on by
  // itself.
  return wideLoops() && (fast || gatherHolds.load(std::memory_order_relaxed) > 0);
}

ScopedGatherLoops::ScopedGatherLoops() {
  gatherHolds.fetch_add(1, std::memory_order_relaxed);
}

ScopedGatherLoops::~ScopedGatherLoops() {
  gatherHolds.fetch_sub(1, std::memory_order_relaxed);
}

ScopedBaselineLoops::ScopedBaselineLoops() {
  baselineHolds.fetch_add(1, std::memory_order_relaxed);
}

ScopedBaselineLoops::~ScopedBaselineLoops() {
  baselineHolds.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace vidlark::gfx::detail
