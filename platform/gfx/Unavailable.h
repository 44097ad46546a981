#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vidlark::gfx {

// The seam that makes a filter or a kernel "unavailable", so that the recipes' fallback paths can be tested: while
// an object lives, Filter::make / WarpKernel::make / ColorKernel::make give nothing for the names in `cannotMake`,
// and for those in `noOutput` they succeed but Filter::outputImage / apply give nothing. Names are filter names
// ("CIRandomGenerator") or the kernel names passed to make ("oldTVWave"). Objects may nest; thread-safe.
// Kernels are usually built once per process, so a test makes the object before the first use.
class ScopedUnavailable {
 public:
  explicit ScopedUnavailable(std::vector<std::string> cannotMake, std::vector<std::string> noOutput = {});
  ~ScopedUnavailable();
  ScopedUnavailable(const ScopedUnavailable&) = delete;
  ScopedUnavailable& operator=(const ScopedUnavailable&) = delete;

  static bool canMake(std::string_view name);
  static bool givesOutput(std::string_view name);

 private:
  std::vector<std::string> cannotMake_;
  std::vector<std::string> noOutput_;
};

}  // namespace vidlark::gfx
