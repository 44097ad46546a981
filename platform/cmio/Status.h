#pragma once

namespace vidlark::cmio {

// Status codes of the buffer calls; logged as numbers, so their values stay fixed.
enum class Status : int {
  success = 0,
  invalidArgument = -1,
  allocationFailed = -2,
  wouldExceedAllocationThreshold = -3,
  invalidMediaFormat = -4,
};

constexpr int statusCode(Status status) {
  return static_cast<int>(status);
}

}  // namespace vidlark::cmio
