/*
 * Creates a private folder under the system temp directory with mkdtemp and points HOME and the
 * XDG folders at subfolders of it. It also fixes the Qt platform, time zone and locale, and
 * removes the whole tree when destroyed.
 */
#include "tests/support/IsolatedEnvironment.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vidlark::test {

namespace {

void setVariable(const char* name, const std::string& value) {
  if (::setenv(name, value.c_str(), 1) != 0) {
    throw std::runtime_error(std::string("setenv failed for ") + name);
  }
}

std::filesystem::path makeFolder(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), 0700);
  return path;
}

}  // namespace

IsolatedEnvironment::IsolatedEnvironment() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vidlark-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  // The pattern's trailing X characters have been replaced in place by mkdtemp with the folder's
  // real name.
  root_ = pattern;
  setVariable("HOME", makeFolder(root_ / "home").string());
  setVariable("XDG_RUNTIME_DIR", makeFolder(root_ / "runtime").string());
  setVariable("XDG_CONFIG_HOME", makeFolder(root_ / "config").string());
  setVariable("XDG_DATA_HOME", makeFolder(root_ / "data").string());
  setVariable("XDG_CACHE_HOME", makeFolder(root_ / "cache").string());
  setVariable("QT_QPA_PLATFORM", "offscreen");
  setVariable("TZ", "UTC");
  setVariable("LANG", "C.UTF-8");
  ::unsetenv("LC_ALL");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::tzset();
}

IsolatedEnvironment::~IsolatedEnvironment() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace vidlark::test
