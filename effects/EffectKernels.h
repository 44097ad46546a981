#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/gfx/Kernel.h"

namespace vidlark::effects {

// The effects' custom kernels, each built on first use, once per process, and kept (also when it could not be
// made: the effect then skips its warp or colour map). Each warp moves samples along one axis per coordinate, so
// it is built as a separable warp: the sideways shift is computed once per row and the vertical one once per
// column. Kernel arguments are doubles; callers reduce phases first (EffectTime.h).

// Samples at (x + amplitude sin(y frequency + phase), y). Arguments: amplitude, frequency, phase.
const std::optional<gfx::WarpKernel>& oldTVWaveKernel();
// Samples at (x + amp1 sin(y freq1 + phase1) + amp2 sin(y freq2 + phase2), y). Arguments: amp1, freq1, phase1,
// amp2, freq2, phase2.
const std::optional<gfx::WarpKernel>& vhsWaveKernel();
// Samples at (x + amplitude sin(y 0.015 + time 0.6), y + amplitude sin(x 0.013 + time 0.5)). Arguments: amplitude,
// time (reduce it with reducedDreamRippleTime).
const std::optional<gfx::WarpKernel>& dreamRippleKernel();
// Luminance (0.299 r + 0.587 g + 0.114 b of the straight colour) mapped through the heat ramp; alpha kept.
const std::optional<gfx::ColorKernel>& thermalMapKernel();

// The ramp itself: straight colour in, straight colour out. Not clamped: a luminance outside 0...1 extrapolates
// beyond the end stops.
std::array<float, 3> thermalMap(float red, float green, float blue);

// The source rectangle a destination rectangle needs: Old TV's ripple reaches 14 pixels to each side, VHS's two
// waves 18 + 8 = 26, the dream ripple its amplitude on every side.
inline constexpr double kOldTVWaveReach = 14;
inline constexpr double kVHSWaveReach = 26;
gfx::Rect oldTVWaveRegionOfInterest(const gfx::Rect& destination);
gfx::Rect vhsWaveRegionOfInterest(const gfx::Rect& destination);
gfx::RoiCallback dreamRippleRegionOfInterest(double amplitude);

// The dream ripple's time in [0, 20 pi): both of its rates (0.6 and 0.5) turn whole periods in 20 pi seconds.
double reducedDreamRippleTime(double time);

// A warp applied the way every effect applies one: over the picture's extent, to the picture clamped to that
// extent (samples beyond the edge repeat the edge pixels), cropped back to the extent. Nothing when the kernel
// gives no output; the caller then keeps its unwarped picture.
std::optional<gfx::Image> applyWarpKernel(const gfx::WarpKernel& kernel, const gfx::Image& picture,
                                          const gfx::RoiCallback& regionOfInterest, std::vector<double> arguments);

}  // namespace vidlark::effects
