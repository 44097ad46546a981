#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>

namespace vidlark::test {

// A child process that is killed (SIGKILL) at a random moment while it works, for tests of what a crash leaves on
// disk. The child runs work(report) in a fork of the test process; work calls report(n) each time it has finished
// something it would tell a user about (say, "entry n is saved") and never returns on its own.
struct KilledChild {
  // The last number the child reported before it died; none when it reported nothing.
  std::optional<std::uint64_t> lastReported;
  // Set when the child did not die of the kill (it crashed, returned or never reported): what happened instead.
  std::string failure;
};

using ReportProgress = std::function<void(std::uint64_t)>;

// Waits for the child's first report, lets it go on for a random time below maxDelay and kills it.
KilledChild runAndKill(const std::function<void(const ReportProgress& report)>& work, std::mt19937& random,
                       std::chrono::microseconds maxDelay);

}  // namespace vidlark::test
