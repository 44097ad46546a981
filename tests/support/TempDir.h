#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

namespace vidlark::test {

// A private temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Fixture for tests that work on files.
class TempDirTest : public ::testing::Test {
 protected:
  const std::filesystem::path& tempPath() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace vidlark::test
