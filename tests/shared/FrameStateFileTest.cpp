#include "shared/FrameStateFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shared/FrameBridge.h"
#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

namespace fs = std::filesystem;

class FrameStateFileTest : public test::TempDirTest {
 protected:
  void SetUp() override { container_ = *SharedContainer::containerIn(tempPath()); }
  fs::path statePath() const { return container_ / FrameBridge::stateFileName; }
  ino_t inode() const {
    struct stat info {};
    return ::lstat(statePath().c_str(), &info) == 0 ? info.st_ino : 0;
  }

  fs::path container_;
};

TEST_F(FrameStateFileTest, TheRecordIsRewrittenInPlaceInOneSixteenByteFile) {
  FrameStateFile file(container_);
  ASSERT_TRUE(file.write(FrameState{1, 1700000000.5}));
  const ino_t first = inode();
  ASSERT_NE(first, 0u);
  struct stat info {};
  ASSERT_EQ(::stat(statePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  for (std::uint64_t generation = 2; generation < 5; ++generation) {
    ASSERT_TRUE(file.write(FrameState{generation, 1700000000.5 + static_cast<double>(generation)}));
    EXPECT_EQ(FrameBridge::readState(container_),
              (FrameState{generation, 1700000000.5 + static_cast<double>(generation)}));
    EXPECT_EQ(inode(), first) << "the same file, no temporary and no rename";
  }
  EXPECT_EQ(fs::file_size(statePath()), FrameState::encodedSize);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(container_)) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);

  // The mark a writer puts down first reads back as such.
  ASSERT_TRUE(file.write(FrameState::beingWritten(5)));
  const auto mark = FrameBridge::readState(container_);
  ASSERT_TRUE(mark.has_value());
  EXPECT_TRUE(mark->isBeingWritten());
  EXPECT_FALSE(FrameBridge::isFresh(mark, 0));
}

TEST_F(FrameStateFileTest, TheRecordFollowsItsPathWhateverBecameOfTheFile) {
  FrameStateFile file(container_);
  ASSERT_TRUE(file.write(FrameState{1, 10.0}));

  // Replaced by a rename (another writer's atomic write): the next record goes into the file now at the path.
  FrameBridge::writeState(container_, 50, 20.0);
  ASSERT_TRUE(file.write(FrameState{2, 30.0}));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{2, 30.0}));

  // Deleted: made again.
  fs::remove(statePath());
  ASSERT_TRUE(file.write(FrameState{3, 40.0}));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{3, 40.0}));

  // Left too long by something else: cut to one record.
  fs::remove(statePath());
  std::ofstream(statePath()) << "seventeen bytes!!";
  FrameStateFile other(container_);
  ASSERT_TRUE(other.write(FrameState{4, 50.0}));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{4, 50.0}));

  // A link is never written through; the next write after it is gone works again.
  fs::remove(statePath());
  const fs::path elsewhere = tempPath() / "elsewhere";
  std::ofstream(elsewhere) << "keep";
  fs::create_symlink(elsewhere, statePath());
  EXPECT_FALSE(file.write(FrameState{5, 60.0}));
  EXPECT_EQ(fs::file_size(elsewhere), 4u);
  fs::remove(statePath());
  ASSERT_TRUE(file.write(FrameState{6, 70.0}));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{6, 70.0}));
}

TEST_F(FrameStateFileTest, AWriterThatCannotMarkItsRecordLeavesThePixelsAlone) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(writer.has_value());
  const std::vector<std::uint8_t> first(FrameBridge::bufferLength, 0x11);
  ASSERT_TRUE(writer->writeFrame(first.data(), 1, 100.0));

  // With no mark down, a writer killed mid-copy would leave torn pixels under a complete record.
  fs::remove(statePath());
  fs::create_directory(statePath());
  const std::vector<std::uint8_t> second(FrameBridge::bufferLength, 0xEE);
  EXPECT_FALSE(writer->beginFrameWrite(2).held());
  EXPECT_FALSE(writer->writeFrame(second.data(), 2, 101.0));
  EXPECT_TRUE(std::all_of(writer->data(), writer->data() + writer->size(), [](std::uint8_t b) { return b == 0x11; }));

  fs::remove(statePath());
  EXPECT_TRUE(writer->writeFrame(second.data(), 3, 102.0));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{3, 102.0}));
}

}  // namespace
}  // namespace vidlark
