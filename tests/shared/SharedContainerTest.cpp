/*
 * Checks how SharedContainer finds or creates its per-user folder under a runtime root:
 * containerIn takes the root as an argument, while containerURL reads it from XDG_RUNTIME_DIR. The
 * tests expect a real directory with mode 0700 that a second lookup finds again, and a wider mode
 * on that folder tightened back to 0700. They expect no folder when the variable is empty,
 * relative or unset, when a symlink or plain file sits at the folder's name, or when another user
 * owns it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

namespace fs = std::filesystem;

// Masks with 07777 to keep only the permission and special bits, so a folder made with 0700
// compares equal to 0700u without its file-type bits; lstat does not follow a link.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class SharedContainerTest : public test::TempDirTest {};

TEST_F(SharedContainerTest, IsMadePrivateUnderTheRuntimeFolder) {
  const auto container = SharedContainer::containerIn(tempPath());
  ASSERT_TRUE(container.has_value());
  EXPECT_EQ(*container, tempPath() / "group.com.wexton.Vidlark");
  EXPECT_TRUE(fs::is_directory(*container));
  EXPECT_EQ(modeOf(*container), 0700u);
  // A second lookup finds the same folder.
  EXPECT_EQ(SharedContainer::containerIn(tempPath()), container);
}

TEST_F(SharedContainerTest, FollowsXdgRuntimeDirAndIsNothingWithoutIt) {
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", tempPath().c_str(), 1), 0);
  EXPECT_EQ(SharedContainer::containerURL(), tempPath() / "group.com.wexton.Vidlark");
  // An empty value and a relative path are each expected to give no container, the same as an
  // unset variable.
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", "", 1), 0);
  EXPECT_EQ(SharedContainer::containerURL(), std::nullopt);
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", "relative/runtime", 1), 0);
  EXPECT_EQ(SharedContainer::containerURL(), std::nullopt);
  ASSERT_EQ(::unsetenv("XDG_RUNTIME_DIR"), 0);
  EXPECT_EQ(SharedContainer::containerURL(), std::nullopt);
}

TEST_F(SharedContainerTest, RefusesALinkOrAFileInItsPlace) {
  const fs::path elsewhere = tempPath() / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path linkRoot = tempPath() / "link";
  fs::create_directory(linkRoot);
  fs::create_directory_symlink(elsewhere, linkRoot / "group.com.wexton.Vidlark");
  EXPECT_EQ(SharedContainer::containerIn(linkRoot), std::nullopt);

  const fs::path fileRoot = tempPath() / "file";
  fs::create_directory(fileRoot);
  {
    std::FILE* f = std::fopen((fileRoot / "group.com.wexton.Vidlark").c_str(), "w");
    std::fclose(f);
  }
  EXPECT_EQ(SharedContainer::containerIn(fileRoot), std::nullopt);
}

TEST_F(SharedContainerTest, TightensAWideModeOfItsOwnFolder) {
  const fs::path container = tempPath() / "group.com.wexton.Vidlark";
  fs::create_directory(container);
  ASSERT_EQ(::chmod(container.c_str(), 0777), 0);
  EXPECT_EQ(SharedContainer::containerIn(tempPath()), container);
  EXPECT_EQ(modeOf(container), 0700u);
}

TEST_F(SharedContainerTest, RefusesAFolderOwnedBySomeoneElse) {
  // Only root can chown a folder to another owner, so an unprivileged run skips instead of
  // failing.
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to give a folder away";
  }
  const fs::path container = tempPath() / "group.com.wexton.Vidlark";
  fs::create_directory(container);
  ::chmod(container.c_str(), 0700);
  ASSERT_EQ(::chown(container.c_str(), 65534, 65534), 0);
  EXPECT_EQ(SharedContainer::containerIn(tempPath()), std::nullopt);
}

}  // namespace
}  // namespace vidlark
