#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vidlark {

// What the performance readout asks of the process: its processor time and its resident memory.
class ProcessUsage {
 public:
  virtual ~ProcessUsage() = default;
  // User plus system time of every thread so far, in seconds; 0 when it cannot be read.
  virtual double cpuTimeSeconds() const = 0;
  // Resident memory in bytes, or nothing when it cannot be read.
  virtual std::optional<std::uint64_t> residentBytes() const = 0;
};

// This process: getrusage(RUSAGE_SELF) and the resident page count of /proc/self/statm.
class SelfProcessUsage final : public ProcessUsage {
 public:
  explicit SelfProcessUsage(std::filesystem::path statm = "/proc/self/statm") : statm_(std::move(statm)) {}
  double cpuTimeSeconds() const override;
  std::optional<std::uint64_t> residentBytes() const override;

 private:
  std::filesystem::path statm_;
};

}  // namespace vidlark
