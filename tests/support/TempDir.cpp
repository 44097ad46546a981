/*
 * Makes a uniquely named folder under the system temporary directory with mkdtemp and removes its
 * whole tree on destruction, ignoring any removal error.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace vidlark::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vidlark-tmp-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string's own buffer, so pattern holds the made path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vidlark::test
