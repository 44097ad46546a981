#pragma once

#include <cstdint>

namespace vidlark::test {

// The process's peak resident memory (the kernel's high-water mark), for tests that bound what a piece of work
// may hold at once: reset it, do the work, read it.
class PeakMemory {
 public:
  // Starts a new high-water mark at what the process holds now.
  static void reset();
  // The high-water mark in bytes; 0 when the system does not tell.
  static std::int64_t peakBytes();
  // What the process holds now, in bytes; 0 when the system does not tell.
  static std::int64_t residentBytes();
};

}  // namespace vidlark::test
