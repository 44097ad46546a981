#include "tests/support/PeakMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vidlark::test {

namespace {

// A "Name:   1234 kB" line of /proc/self/status.
std::int64_t statusKilobytes(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ':', 0) == 0) {
      return std::stoll(line.substr(name.size() + 1)) * 1024;
    }
  }
  return 0;
}

}  // namespace

void PeakMemory::reset() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";  // resets the high-water mark to the present size
  clear.close();
  EXPECT_TRUE(clear.good()) << "the peak memory cannot be reset here";
}

std::int64_t PeakMemory::peakBytes() {
  return statusKilobytes("VmHWM");
}

std::int64_t PeakMemory::residentBytes() {
  return statusKilobytes("VmRSS");
}

}  // namespace vidlark::test
