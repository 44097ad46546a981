/*
 * Tests a short text note that a writer leaves in the shared container and a reader reads back
 * against a given time. The fixture makes a container inside a temporary directory and reads the
 * note file's modification time, so reads can be made at exact offsets from the write. One test
 * covers writing, file permissions, expiry, a clock set back, rewriting and removal. The other
 * puts down an empty file, an overlong one, a symlink and a directory, and each of them reads as
 * no note.
 */
#include "shared/CameraDeviceNote.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

class CameraDeviceNoteTest : public test::TempDirTest {
 protected:
  // Dereferencing assumes containerIn succeeds for a fresh temporary directory; every test works
  // inside that container.
  void SetUp() override { container_ = *SharedContainer::containerIn(tempPath()); }
  fs::path notePath() const { return container_ / CameraDeviceNote::fileName; }
  // When the note was last written, as the reader compares it.
  Clock::time_point writtenAt() const {
    struct stat info {};
    EXPECT_EQ(::stat(notePath().c_str(), &info), 0);
    // Seconds and nanoseconds of st_mtim are joined so offsets are measured from the exact stored
    // time, not from a whole second.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
  }

  fs::path container_;
};

TEST_F(CameraDeviceNoteTest, ANoteReadsBackOnlyWhileItIsRenewed) {
  EXPECT_EQ(CameraDeviceNote::read(container_, Clock::now()), std::nullopt) << "none yet";

  CameraDeviceNote::write(container_, "The camera device takes no video.");
  const auto written = writtenAt();
  struct stat info {};
  ASSERT_EQ(::stat(notePath().c_str(), &info), 0);
  // The note is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(CameraDeviceNote::read(container_, written), "The camera device takes no video.");
  EXPECT_EQ(CameraDeviceNote::read(container_, written + 9s), "The camera device takes no video.");
  // Ages up to 9s still read back; at 10s the note counts as left behind.
  EXPECT_EQ(CameraDeviceNote::read(container_, written + 10s), std::nullopt) << "left behind by a stopped extension";
  // A read time before the write, a negative age, still returns the note instead of treating it as
  // expired.
  EXPECT_EQ(CameraDeviceNote::read(container_, written - 1h), "The camera device takes no video.")
      << "a clock set back does not hide it";

  CameraDeviceNote::write(container_, "Another sentence.");
  // Rewriting replaces the text, checked at the new modification time.
  EXPECT_EQ(CameraDeviceNote::read(container_, writtenAt()), "Another sentence.");
  CameraDeviceNote::remove(container_);
  EXPECT_EQ(CameraDeviceNote::read(container_, Clock::now()), std::nullopt);
  // Removing a note that is already gone must neither fail nor throw.
  CameraDeviceNote::remove(container_);  // nothing to remove: no harm
}

TEST_F(CameraDeviceNoteTest, WhatIsNotAPlainShortNoteReadsAsNone) {
  const auto now = Clock::now();
  // Opening and closing leaves a zero-byte file.
  std::ofstream(notePath()).close();
  EXPECT_EQ(CameraDeviceNote::read(container_, now), std::nullopt) << "empty";

  // One character over maxLength is enough to be refused.
  std::ofstream(notePath()) << std::string(CameraDeviceNote::maxLength + 1, 'x');
  EXPECT_EQ(CameraDeviceNote::read(container_, now), std::nullopt) << "too long";

  fs::remove(notePath());
  const fs::path elsewhere = tempPath() / "elsewhere";
  std::ofstream(elsewhere) << "not ours";
  // A link to an ordinary readable file is still refused.
  fs::create_symlink(elsewhere, notePath());
  EXPECT_EQ(CameraDeviceNote::read(container_, now), std::nullopt) << "a link";

  fs::remove(notePath());
  // A directory where the note should be also reads as none.
  fs::create_directory(notePath());
  EXPECT_EQ(CameraDeviceNote::read(container_, now), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace vidlark
