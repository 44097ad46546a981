/*
 * Reads this process's processor time from getrusage and its resident memory from the statm file,
 * turning pages into bytes with the system page size.
 */
#include "camera/ProcessUsage.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace vidlark {

double SelfProcessUsage::cpuTimeSeconds() const {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    return 0;
  }
  const auto seconds = [](const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1'000'000.0;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<std::uint64_t> SelfProcessUsage::residentBytes() const {
  // "size resident shared text lib data dt", in pages.
  std::ifstream file(statm_);
  std::uint64_t size = 0;
  std::uint64_t resident = 0;
  // The second field is the resident page count; a file that cannot be opened or numbers that
  // cannot be read give nothing.
  if (!(file >> size >> resident)) {
    return std::nullopt;
  }
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) {
    return std::nullopt;
  }
  return resident * static_cast<std::uint64_t>(pageSize);
}

}  // namespace vidlark
