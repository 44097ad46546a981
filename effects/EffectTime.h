#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace vidlark::effects {

// The frame time is about 8e8 seconds: every phase is formed and reduced to one period of the sine in double
// before anything narrows it, and whole numbers taken from it are 64-bit.

// rate * t + phase, reduced to [0, 2 pi).
inline double reducedPhase(double rate, double time, double phase = 0) {
  const double twoPi = 2 * std::numbers::pi;
  const double reduced = std::fmod(rate * time + phase, twoPi);
  if (!std::isfinite(reduced)) {
    return 0;
  }
  return reduced < 0 ? reduced + twoPi : reduced;
}

// floor(value) as a whole number; 0 for values that are not finite or do not fit.
inline std::int64_t wholePart(double value) {
  const double f = std::floor(value);
  if (!std::isfinite(f) || std::abs(f) >= 9.0e18) {
    return 0;
  }
  return static_cast<std::int64_t>(f);
}

// True when floor(value) is even (negative values included: floor(-0.5) = -1 is odd).
inline bool wholePartIsEven(double value) {
  return wholePart(value) % 2 == 0;
}

// sin and cos of rate * t + phase, the phase reduced first.
inline double sinAt(double rate, double time, double phase = 0) {
  return std::sin(reducedPhase(rate, time, phase));
}
inline double cosAt(double rate, double time, double phase = 0) {
  return std::cos(reducedPhase(rate, time, phase));
}

}  // namespace vidlark::effects
