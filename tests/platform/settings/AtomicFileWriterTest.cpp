/*
 * Tests AtomicFileWriter against a real folder that TempDirTest provides, covering which file
 * names it counts as its own temporaries, whole-file replacement, and the cleanup of abandoned
 * temporaries. The name test accepts only a hidden name made of the target, ".saving-" and six
 * mkostemp-style characters, and can bind it to one target. The write test checks three things:
 * the mode after a write, that a writer dropped without commit leaves nothing behind, and the
 * errno returned when a folder sits at the target path. The cleanup test fills a folder with
 * look-alikes, including a locked in-progress temporary, and checks which ones survive.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/settings/AtomicFileWriter.h"
#include "tests/support/TempDir.h"

namespace vidlark::settings {
namespace {

namespace fs = std::filesystem;

// Truncating makes each call replace the whole content, and binary mode keeps the bytes unchanged.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads to end of stream; a missing file fails to open and so gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so the listing compares equal to an expected vector whatever order the directory
  // iterator yields.
  std::sort(names.begin(), names.end());
  return names;
}

// The span points into text's buffer, so the string must outlive it; a temporary passed in lives
// to the end of the enclosing call.
std::span<const char> bytesOf(const std::string& text) {
  return {text.data(), text.size()};
}

TEST(AtomicFileWriterNameTest, RecognisesOnlyItsOwnTemporaries) {
  struct Case {
    const char* name;
    const char* target;
    bool expected;
  };
  // An empty target accepts a temporary of any target; a non-empty one must equal the part between
  // the leading dot and ".saving-".
  const Case cases[] = {
      {".suite.json.saving-Ab3xYz", "", true},
      {".suite.json.saving-Ab3xYz", "suite.json", true},
      {".suite.json.saving-Ab3xYz", "other.json", false},
      {".a.saving-000000", "", true},
      {"suite.json.saving-Ab3xYz", "", false},    // not hidden
      {".suite.json.saving-Ab3xY", "", false},    // five characters
      {".suite.json.saving-Ab3xYzz", "", false},  // seven
      {".suite.json.saving-Ab3-Yz", "", false},   // not what mkostemp makes
      {"..saving-Ab3xYz", "", false},             // no target name
      {".suite.json.Ab3xYz", "", false},          // another program's pattern
      {"suite.json", "", false},
      {".suite.json.corrupt-20260101-000000", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    // Streaming the name and target identifies the failing row.
    EXPECT_EQ(AtomicFileWriter::isTemporaryName(c.name, c.target), c.expected) << c.name << " / " << c.target;
  }
}

class AtomicFileWriterTest : public test::TempDirTest {};

TEST_F(AtomicFileWriterTest, WritesPrivatelyAndLeavesNothingBesideTheTarget) {
  const fs::path target = tempPath() / "file.json";
  writeText(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  // With the umask cleared, a default mode of 0644 or wider would show, so the 0600 below must
  // come from the writer itself; the old umask is restored straight after.
  const mode_t umaskBefore = ::umask(0);
  EXPECT_EQ(AtomicFileWriter::writeFile(target, bytesOf("new")), std::nullopt);
  ::umask(umaskBefore);
  EXPECT_EQ(readText(target), "new");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // Masking with 07777 also requires the setuid, setgid and sticky bits to be clear, and the 0644
  // set earlier shows the mode is not taken from the replaced file.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  {
    // Opening creates the temporary beside the target at once, before any write.
    AtomicFileWriter abandoned(target);
    ASSERT_TRUE(abandoned.isOpen());
    EXPECT_TRUE(abandoned.write(bytesOf("half")));
    EXPECT_TRUE(AtomicFileWriter::isTemporaryName(abandoned.temporaryPath().filename().string(), "file.json"));
  }  // never committed
  EXPECT_EQ(readText(target), "new");
  // Leaving scope without commit must delete the temporary and keep the old content, so only the
  // target remains.
  EXPECT_EQ(namesIn(tempPath()), std::vector<std::string>{"file.json"});

  // A folder where the target should be: the error is given and the folder stays.
  fs::create_directory(tempPath() / "folder");
  // writeFile returns an errno on failure and nullopt on success.
  EXPECT_EQ(AtomicFileWriter::writeFile(tempPath() / "folder", bytesOf("x")), EISDIR);
  EXPECT_TRUE(fs::is_directory(tempPath() / "folder"));
}

TEST_F(AtomicFileWriterTest, RemovesOnlyAbandonedTemporariesOfOurOwn) {
  const fs::path folder = tempPath();
  writeText(folder / "suite.json", "kept");
  writeText(folder / ".suite.json.saving-Ab3xYz", "left by a killed save");
  writeText(folder / ".other.json.saving-Ab3xYz", "another file's");
  writeText(folder / "suite.json.Ab3xYz", "not our pattern");
  writeText(folder / "notes.txt", "unrelated");
  fs::create_directory(folder / ".suite.json.saving-folder");
  writeText(folder / "elsewhere", "a link's target");
  // A symlink with a matching name must be neither removed nor followed; the target's content is
  // checked afterwards.
  fs::create_symlink(folder / "elsewhere", folder / ".suite.json.saving-link01");

  // A save in progress (in this or another process) holds its temporary locked and must keep it.
  AtomicFileWriter inProgress(folder / "suite.json");
  ASSERT_TRUE(inProgress.isOpen());
  const std::string inProgressName = inProgress.temporaryPath().filename().string();

  // Only ".suite.json.saving-Ab3xYz" counts. The other target's temporary, the folder, the symlink
  // and the non-hidden name do not match, and the in-progress temporary is locked.
  EXPECT_EQ(AtomicFileWriter::removeStaleTemporaries(folder, "suite.json"), 1);
  std::vector<std::string> expected = {".other.json.saving-Ab3xYz",
                                       ".suite.json.saving-folder",
                                       ".suite.json.saving-link01",
                                       "elsewhere",
                                       "notes.txt",
                                       "suite.json",
                                       "suite.json.Ab3xYz",
                                       inProgressName};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder), expected);
  EXPECT_EQ(readText(folder / "elsewhere"), "a link's target");

  EXPECT_TRUE(inProgress.write(bytesOf("finished")));
  // Committing after the cleanup shows the locked temporary was left usable.
  EXPECT_TRUE(inProgress.commit());
  EXPECT_EQ(readText(folder / "suite.json"), "finished");

  // Without a target name every temporary of ours goes, other files stay.
  EXPECT_EQ(AtomicFileWriter::removeStaleTemporaries(folder), 1);
  EXPECT_FALSE(fs::exists(folder / ".other.json.saving-Ab3xYz"));
  EXPECT_TRUE(fs::exists(folder / "suite.json.Ab3xYz"));
  // A folder that does not exist counts as zero removals, not as a failure.
  EXPECT_EQ(AtomicFileWriter::removeStaleTemporaries(folder / "missing"), 0);
}

}  // namespace
}  // namespace vidlark::settings
