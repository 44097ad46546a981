#pragma once

#include <cmath>
#include <numbers>

namespace vidlark::effects {

// sin(rate t + phase) and cos(rate t + phase) with the angle reduced in double before the addition, so that the
// frame time (about 8e8 s since 2001) loses nothing.
inline double phaseAngle(double rate, double time, double phase = 0) {
  return std::fmod(rate * time, 2 * std::numbers::pi) + phase;
}
inline double sinAt(double rate, double time, double phase = 0) {
  return std::sin(phaseAngle(rate, time, phase));
}
inline double cosAt(double rate, double time, double phase = 0) {
  return std::cos(phaseAngle(rate, time, phase));
}

}  // namespace vidlark::effects
