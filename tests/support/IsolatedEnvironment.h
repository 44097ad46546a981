#pragma once

#include <filesystem>

namespace vidlark::test {

// Points HOME and the XDG folders at a fresh temporary tree for the life of the test process, so that no test
// reads or writes the real home directory, and fixes the locale, time zone and Qt platform.
class IsolatedEnvironment {
 public:
  IsolatedEnvironment();
  ~IsolatedEnvironment();
  IsolatedEnvironment(const IsolatedEnvironment&) = delete;
  IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace vidlark::test
