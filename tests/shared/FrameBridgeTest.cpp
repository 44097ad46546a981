/*
 * Tests the bridge that passes video frames through a container directory: a fixed-length raw
 * pixel file mapped by one writer and by readers, and a sixteen-byte state record holding a
 * generation and a wall-clock timestamp. A writer puts down a being-written mark before touching
 * the pixels and a finished record after them. Readers copy pixels only when the record is
 * finished and fresh, and report busy while a writer holds the buffer. The tests cover the
 * record's byte layout, wrong lengths, symlinks, creating and growing the buffer, stale and
 * unfinished frames, a truncated file and two writers competing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "shared/FrameBridge.h"
#include "shared/SharedContainer.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

namespace fs = std::filesystem;

// Truncating means a shorter write replaces all earlier contents, which the length cases rely on.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FrameBridgeTest : public test::TempDirTest {
 protected:
  // The container stays optional so tests pass it straight to the calls that also accept nullopt.
  void SetUp() override { container_ = SharedContainer::containerIn(tempPath()); }
  const fs::path& container() const { return *container_; }
  // Names are spelled out here so the tests check the on-disk layout independently of the bridge's
  // constants.
  fs::path framePath() const { return container() / "frame.raw"; }
  fs::path statePath() const { return container() / "frame_state.bin"; }

  std::optional<fs::path> container_;
};

TEST_F(FrameBridgeTest, StateRecordIsSixteenLittleEndianBytes) {
  // Distinct byte values expose the order: the generation is stored low byte first in bytes 0 to
  // 7, then the double, also low byte first.
  FrameBridge::writeState(container_, 0x0102030405060708ull, 1.5);
  // 1.5 is 0x3FF8000000000000 in binary64.
  const std::vector<std::uint8_t> expected = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
                                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
  EXPECT_EQ(readFile(statePath()), expected);
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{0x0102030405060708ull, 1.5}));

  // The state file is replaced whole, leaving no temporary beside it.
  FrameBridge::writeState(container_, 2, 1700000000.25);
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{2, 1700000000.25}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(container())) {
    names.push_back(entry.path().filename().string());
  }
  // After two writes only the state file remains, with no temporary beside it.
  EXPECT_EQ(names, std::vector<std::string>{"frame_state.bin"});
}

TEST_F(FrameBridgeTest, StateFileOfAnyOtherLengthReadsAsNoState) {
  EXPECT_EQ(FrameBridge::readState(container_), std::nullopt) << "missing";
  // Each case copies the sixteen encoded bytes, then cuts them or pads them with 0xAB to its
  // length.
  const auto record = FrameState{7, 123.0}.encoded();
  struct Case {
    std::size_t length;
    bool reads;
  };
  // Lengths 15 and 17 bracket the record size; only exactly 16 decodes, and 0 is an empty file.
  for (const Case c : {Case{0, false}, Case{15, false}, Case{16, true}, Case{17, false}}) {
    std::vector<std::uint8_t> bytes(record.begin(), record.end());
    bytes.resize(c.length, 0xAB);
    writeFile(statePath(), bytes);
    const auto state = FrameBridge::readState(container_);
    EXPECT_EQ(state.has_value(), c.reads) << c.length << " bytes";
    // Checking state as well avoids dereferencing an empty optional when the first expectation has
    // already failed.
    if (c.reads && state) {
      EXPECT_EQ(*state, (FrameState{7, 123.0}));
    }
  }
}

TEST_F(FrameBridgeTest, NoContainerMeansNothingHappens) {
  // With no container, writeState does nothing and every read or open comes back empty.
  FrameBridge::writeState(std::nullopt, 1, 1.0);
  EXPECT_EQ(FrameBridge::readState(std::nullopt), std::nullopt);
  EXPECT_FALSE(FrameBridge::openSharedBuffer(std::nullopt, true).has_value());
  EXPECT_FALSE(FrameBridge::openSharedBuffer(std::nullopt, false).has_value());
}

TEST_F(FrameBridgeTest, ShortFormsUseTheRuntimeContainer) {
  // The short forms find their container under XDG_RUNTIME_DIR, which is pointed at the temporary
  // directory so they reach the fixture's container; the variable stays set for the rest of the
  // process.
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", tempPath().c_str(), 1), 0);
  const double before = FrameBridge::wallClockNow();
  // Without a timestamp, the record is stamped with wallClockNow, so it falls between the two
  // readings around this call.
  FrameBridge::writeState(1);
  const auto state = FrameBridge::readState();
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->generation, 1u);
  EXPECT_GE(state->timestamp, before);
  EXPECT_LE(state->timestamp, FrameBridge::wallClockNow());
  EXPECT_TRUE(FrameBridge::openSharedBuffer(true).has_value());
  EXPECT_TRUE(fs::exists(framePath()));
}

TEST_F(FrameBridgeTest, FreshnessIsBelowThreeQuartersOfASecond) {
  const double t = 1700000000.0;
  const FrameState state{1, t};
  struct Case {
    double now;
    bool fresh;
  };
  // Fresh means an age below 0.75s: 0.7499 passes and 0.75 fails; a negative age after the clock
  // is set back an hour still counts as fresh.
  for (const Case c : {Case{t, true}, Case{t + 0.7499, true}, Case{t + 0.75, false}, Case{t + 5, false},
                       Case{t - 3600, true} /* wall clock set back */}) {
    EXPECT_EQ(FrameBridge::isFresh(state, c.now), c.fresh) << "age " << c.now - t;
  }
  EXPECT_FALSE(FrameBridge::isFresh(std::nullopt, t));
  // A NaN timestamp is never fresh.
  EXPECT_FALSE(FrameBridge::isFresh(FrameState{1, std::numeric_limits<double>::quiet_NaN()}, t));
}

TEST_F(FrameBridgeTest, WritableOpenCreatesAPrivateBufferOfTheFullLength) {
  auto buffer = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(buffer.has_value());
  EXPECT_TRUE(buffer->writable());
  EXPECT_EQ(buffer->size(), FrameBridge::bufferLength);
  struct stat info {};
  ASSERT_EQ(::stat(framePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 3686400);
  // The buffer file is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::vector<std::uint8_t> frame(FrameBridge::bufferLength, 0);
  // Marking the first and last bytes shows that the whole length reached the file through the
  // mapping.
  frame.front() = 0x11;
  frame.back() = 0x22;
  ASSERT_TRUE(buffer->writeFrame(frame.data(), 1, 2.0));
  const auto onDisk = readFile(framePath());
  ASSERT_EQ(onDisk.size(), FrameBridge::bufferLength);
  EXPECT_EQ(onDisk.front(), 0x11);
  EXPECT_EQ(onDisk.back(), 0x22);
}

TEST_F(FrameBridgeTest, WritableOpenKeepsAnExistingBuffer) {
  std::vector<std::uint8_t> earlier(FrameBridge::bufferLength);
  for (std::size_t i = 0; i < earlier.size(); ++i) {
    // A pattern that varies with the index tells kept contents apart from a zeroed or refilled
    // buffer.
    earlier[i] = static_cast<std::uint8_t>(i * 31 + 7);
  }
  writeFile(framePath(), earlier);
  auto buffer = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(buffer.has_value());
  // A writable open neither truncates nor clears a file that already has the full length.
  EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), buffer->data()));
}

TEST_F(FrameBridgeTest, WritableOpenGrowsAShortBuffer) {
  writeFile(framePath(), std::vector<std::uint8_t>(100, 0x5A));
  auto buffer = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(buffer.has_value());
  EXPECT_EQ(fs::file_size(framePath()), FrameBridge::bufferLength);
  // Growing keeps the first 100 bytes and fills the new tail with zeros.
  EXPECT_EQ(buffer->data()[99], 0x5A);
  EXPECT_EQ(buffer->data()[FrameBridge::bufferLength - 1], 0);
}

TEST_F(FrameBridgeTest, ReaderNeverCreatesTheBufferAndRefusesAShortOne) {
  // A reader opening a missing file fails and creates nothing.
  EXPECT_FALSE(FrameBridge::openSharedBuffer(container_, false).has_value());
  EXPECT_FALSE(fs::exists(framePath()));

  writeFile(framePath(), std::vector<std::uint8_t>(FrameBridge::bufferLength - 1, 0));
  // A file even one byte short of bufferLength is refused by the reader.
  EXPECT_FALSE(FrameBridge::openSharedBuffer(container_, false).has_value()) << "one byte short";

  writeFile(framePath(), std::vector<std::uint8_t>(FrameBridge::bufferLength, 0x42));
  auto buffer = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(buffer.has_value());
  EXPECT_FALSE(buffer->writable());
  EXPECT_EQ(buffer->data()[FrameBridge::bufferLength - 1], 0x42);
  // A guard taken on a read-only buffer is never held.
  EXPECT_FALSE(buffer->beginFrameWrite(1).held()) << "a reader cannot write";
}

TEST_F(FrameBridgeTest, BothSidesRefuseALinkInPlaceOfTheBuffer) {
  const fs::path target = tempPath() / "target.raw";
  writeFile(target, std::vector<std::uint8_t>(FrameBridge::bufferLength, 0));
  fs::create_symlink(target, framePath());
  // A link to a valid full-length file is refused for reading and for writing, and a linked state
  // file reads as no state.
  EXPECT_FALSE(FrameBridge::openSharedBuffer(container_, false).has_value());
  EXPECT_FALSE(FrameBridge::openSharedBuffer(container_, true).has_value());
  fs::create_symlink(target, statePath());
  EXPECT_EQ(FrameBridge::readState(container_), std::nullopt);
}

TEST_F(FrameBridgeTest, ReaderCopiesFreshFramesAndBacksOffWhileTheWriterHoldsTheBuffer) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  auto reader = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(writer && reader);
  const double now = 1000.0;
  const std::vector<std::uint8_t> frame(FrameBridge::bufferLength, 0x7F);
  std::vector<std::uint8_t> out(FrameBridge::bufferLength, 0);
  using Result = SharedFrameBuffer::CopyResult;

  ASSERT_TRUE(writer->writeFrame(frame.data(), 1, now - 0.75));
  // A record exactly 0.75s old is stale, and so is no record at all once the state file is
  // removed.
  EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), Result::stale);
  fs::remove(statePath());
  EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), Result::stale);
  EXPECT_EQ(out[0], 0) << "nothing copied without a fresh record";

  ASSERT_TRUE(writer->writeFrame(frame.data(), 2, now - 0.1));
  {
    auto guard = writer->beginFrameWrite(3);
    ASSERT_TRUE(guard);
    // While the guard is held the reader returns busy and copies nothing, so it never reads a
    // half-written frame.
    EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), Result::busy);
    EXPECT_EQ(out[0], 0) << "nothing copied while the writer holds the buffer";
    ASSERT_TRUE(guard.copyIn(frame.data()));
    guard.commit(now - 0.05);
  }
  EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), Result::copied);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x7F; }));
  EXPECT_EQ(FrameBridge::readState(container_), (FrameState{3, now - 0.05}));

  // A padded destination gets every row at its own stride and the padding untouched.
  const std::size_t stride = FrameBridge::bytesPerRow + 64;
  // Each row lands at the caller's stride of bytesPerRow + 64, and the 64 padding bytes keep their
  // zeros.
  std::vector<std::uint8_t> padded(stride * FrameBridge::height, 0);
  EXPECT_EQ(reader->copyFrame(padded.data(), stride), Result::copied);
  // First, middle and last rows are checked at their start, their end and the first padding byte.
  for (int row : {0, 359, 719}) {
    EXPECT_EQ(padded[row * stride], 0x7F);
    EXPECT_EQ(padded[row * stride + FrameBridge::bytesPerRow - 1], 0x7F);
    EXPECT_EQ(padded[row * stride + FrameBridge::bytesPerRow], 0);
  }
}

TEST_F(FrameBridgeTest, AFrameLeftUnfinishedIsMarkedAndNeverCopiedAsFresh) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  auto reader = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(writer && reader);
  const double now = 1000.0;
  const std::vector<std::uint8_t> first(FrameBridge::bufferLength, 0x11);
  ASSERT_TRUE(writer->writeFrame(first.data(), 1, now));
  {
    // Half of the next frame is written, then the writer goes away without finishing it.
    auto guard = writer->beginFrameWrite(2);
    ASSERT_TRUE(guard);
    const auto marked = FrameBridge::readState(container_);
    ASSERT_TRUE(marked);
    // beginFrameWrite puts down the being-written mark with the new generation before any pixel
    // changes.
    EXPECT_TRUE(marked->isBeingWritten());
    EXPECT_EQ(marked->generation, 2u);
    // Only half the pixels are overwritten, then the guard goes out of scope without commit.
    std::fill_n(guard.pixels(), FrameBridge::bufferLength / 2, 0xEE);
  }
  std::vector<std::uint8_t> out(FrameBridge::bufferLength, 0);
  // The mark makes the frame stale even at a time when the last finished frame was fresh.
  EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), SharedFrameBuffer::CopyResult::stale);
  // isFresh alone also rejects the mark, so a reader that checks only the timestamp still skips
  // the frame.
  EXPECT_FALSE(FrameBridge::isFresh(FrameState::beingWritten(2), now)) << "a reader unaware of the mark agrees";

  // The next whole frame clears the mark.
  ASSERT_TRUE(writer->writeFrame(first.data(), 3, now));
  // A whole frame with a later generation replaces the mark and copies again.
  EXPECT_EQ(reader->copyFrameIfFresh(now, out.data(), FrameBridge::bytesPerRow), SharedFrameBuffer::CopyResult::copied);
  EXPECT_EQ(out[FrameBridge::bufferLength - 1], 0x11);
}

TEST_F(FrameBridgeTest, AFrameFileCutShortUnderTheMappingsFaultsNeitherSide) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  auto reader = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(writer && reader);
  const std::vector<std::uint8_t> frame(FrameBridge::bufferLength, 0x42);
  ASSERT_TRUE(writer->writeFrame(frame.data(), 1, 1000.0));
  // Shrinking the file to 4096 bytes leaves both mappings reaching past its end, where access
  // through a mapping normally raises SIGBUS; neither side may crash.
  fs::resize_file(framePath(), 4096);

  // The write fails partway and leaves the record marked, so copyFrame reports stale.
  EXPECT_FALSE(writer->writeFrame(frame.data(), 2, 1000.0));
  const auto state = FrameBridge::readState(container_);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->isBeingWritten()) << "a frame cut off in the copy stays unfinished";
  std::vector<std::uint8_t> out(FrameBridge::bufferLength, 0);
  EXPECT_EQ(reader->copyFrame(out.data(), FrameBridge::bytesPerRow), SharedFrameBuffer::CopyResult::stale);

  // Its full length back, both sides go on with the same mappings.
  fs::resize_file(framePath(), FrameBridge::bufferLength);
  // Once the full length is restored, the same mappings write and copy again.
  ASSERT_TRUE(writer->writeFrame(frame.data(), 3, 1000.0));
  EXPECT_EQ(reader->copyFrameIfFresh(1000.0, out.data(), FrameBridge::bytesPerRow),
            SharedFrameBuffer::CopyResult::copied);
  EXPECT_EQ(out.back(), 0x42);
}

TEST_F(FrameBridgeTest, ABufferKnowsWhenItsPathNamesAnotherFile) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  auto reader = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(writer && reader);
  EXPECT_TRUE(reader->isStillAtItsPath());
  EXPECT_EQ(reader->path(), framePath());

  fs::remove(framePath());
  // isStillAtItsPath compares the open file with whatever the path names now: a deleted file and a
  // file made again both fail.
  EXPECT_FALSE(reader->isStillAtItsPath()) << "deleted";
  writeFile(framePath(), std::vector<std::uint8_t>(FrameBridge::bufferLength, 0));
  EXPECT_FALSE(reader->isStillAtItsPath()) << "made again";
  auto reopened = FrameBridge::openSharedBuffer(container_, false);
  ASSERT_TRUE(reopened);
  EXPECT_TRUE(reopened->isStillAtItsPath());

  const fs::path target = tempPath() / "elsewhere.raw";
  fs::rename(framePath(), target);
  fs::create_symlink(target, framePath());
  // Even a link to the very file it has open counts as another file.
  EXPECT_FALSE(reopened->isStillAtItsPath()) << "a link to the very file it has open";
}

TEST_F(FrameBridgeTest, WriterWaitsOutAReaderOnlyBriefly) {
  auto writer = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(writer);
  // A second writable open stands in for another holder of the lock: the guard gives up instead of hanging.
  auto other = FrameBridge::openSharedBuffer(container_, true);
  ASSERT_TRUE(other);
  auto held = other->beginFrameWrite(1);
  ASSERT_TRUE(held);
  // With another buffer holding the lock, this writer's guard gives up instead of waiting.
  EXPECT_FALSE(writer->beginFrameWrite(2).held());
  const std::vector<std::uint8_t> frame(FrameBridge::bufferLength, 0);
  EXPECT_FALSE(writer->writeFrame(frame.data(), 2, 1.0));
  // The record is still the other holder's mark with generation 1; the failed writer wrote none.
  EXPECT_EQ(FrameBridge::readState(container_)->generation, 1u) << "a writer without the lock writes no record";
}

}  // namespace
}  // namespace vidlark
