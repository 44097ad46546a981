#pragma once

// Runtime choice of the pixel loops' instruction set. The engine is built for the x86-64 baseline (the machine kind
// may change); its hot loops are compiled a second time for AVX2 with FMA and that copy runs when the processor has
// both. A loop is written once, as a lambda marked VIDLARK_GFX_BODY, and run through simdDispatch().
namespace vidlark::gfx::detail {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VIDLARK_GFX_HAS_WIDE_LOOPS 1
#define VIDLARK_GFX_WIDE __attribute__((target("avx2,fma")))
#else
#define VIDLARK_GFX_HAS_WIDE_LOOPS 0
#define VIDLARK_GFX_WIDE
#endif
// Forces the body into the dispatching copy, so that it is compiled for that copy's instruction set.
#define VIDLARK_GFX_BODY __attribute__((always_inline))

// Whether the wide copies run: the processor has AVX2 and FMA, and no ScopedBaselineLoops is alive.
bool wideLoops();

// While one lives, every pixel loop runs its baseline copy (process-wide; for tests that compare the two copies).
class ScopedBaselineLoops {
 public:
  ScopedBaselineLoops();
  ~ScopedBaselineLoops();
  ScopedBaselineLoops(const ScopedBaselineLoops&) = delete;
  ScopedBaselineLoops& operator=(const ScopedBaselineLoops&) = delete;
};

// Whether the wide copies read tables by vector gathers: not on processors whose gathers are microcoded, slower than
// eight plain loads (AMD's family 17h cores), unless a ScopedGatherLoops is alive. Only where wideLoops().
bool gatherLoops();

// While one lives, the wide copies read tables by gathers on every processor (process-wide; for tests that compare
// the gathering loops with the others on any machine).
class ScopedGatherLoops {
 public:
  ScopedGatherLoops();
  ~ScopedGatherLoops();
  ScopedGatherLoops(const ScopedGatherLoops&) = delete;
  ScopedGatherLoops& operator=(const ScopedGatherLoops&) = delete;
};

// The body is taken by value: its captures then live in registers rather than behind a pointer that every store
// in the loop might change, which would keep the loop from being vectorised. Bodies capture by value ([=]),
// pointers and numbers only.
template <typename Body>
VIDLARK_GFX_WIDE void runWide(Body body) {
  body();
}
template <typename Body>
void runBaseline(Body body) {
  body();
}

// Runs body in the copy this machine supports.
template <typename Body>
inline void simdDispatch(const Body& body) {
#if VIDLARK_GFX_HAS_WIDE_LOOPS
  if (wideLoops()) {
    runWide(body);
    return;
  }
#endif
  runBaseline(body);
}

}  // namespace vidlark::gfx::detail
