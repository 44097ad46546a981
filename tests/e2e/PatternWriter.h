#pragma once

#include <chrono>

namespace vidlark::e2e {

// Stands in for the application: publishes the test pattern through the frame bridge at 30 frames a second in
// $XDG_RUNTIME_DIR's container, and can stall as a writer that keeps frame.raw locked. Reports on stdout, one
// "key value..." line per event, with the wall clock and the monotonic clock (steady_clock, which is
// CLOCK_MONOTONIC on Linux) in seconds.
class PatternWriter {
 public:
  // Writes for `duration`; false (with the reason on stderr) when the buffer cannot be opened.
  static bool write(std::chrono::milliseconds duration);
  // Writes for `before`, holds frame.raw's lock exclusively for `hold` (publishing nothing), writes for `after`.
  static bool stall(std::chrono::milliseconds before, std::chrono::milliseconds hold, std::chrono::milliseconds after);
};

}  // namespace vidlark::e2e
