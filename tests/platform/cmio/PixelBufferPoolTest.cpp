/*
 * Exercises PixelBufferPool allocation limits and memory reuse, PixelBuffer locking and row
 * padding, and the attribute checks that stop a pool being made. It also covers the size check
 * SampleBuffer makes against its format description, and Uuid and four-character-code conversions.
 * makePool builds a 1280x720 pool in which only the row alignment varies.
 */
#include <gtest/gtest.h>

#include "platform/cmio/PixelBufferPool.h"
#include "platform/cmio/SampleBuffer.h"
#include "platform/cmio/Uuid.h"

namespace vidlark::cmio {
namespace {

std::shared_ptr<PixelBufferPool> makePool(std::size_t alignment = 64) {
  PixelBufferAttributes attributes;
  attributes.width = 1280;
  attributes.height = 720;
  attributes.bytesPerRowAlignment = alignment;
  auto pool = PixelBufferPool::create(attributes);
  // EXPECT is used rather than ASSERT because a gtest ASSERT cannot leave a function that returns
  // a value; a failed create still fails the test.
  EXPECT_TRUE(pool.ok());
  return pool.value();
}

TEST(PixelBufferPoolTest, RefusesPastTheThresholdAndRecyclesReturnedBuffers) {
  auto pool = makePool();
  // With a threshold of five, the pool refuses a sixth buffer while five are outstanding.
  const PixelBufferPoolAuxAttributes aux{5};
  std::vector<std::shared_ptr<PixelBuffer>> out;
  for (int i = 0; i < 5; ++i) {
    auto created = pool->createPixelBuffer(aux);
    ASSERT_EQ(created.status, Status::success);
    out.push_back(created.buffer);
  }
  const auto refused = pool->createPixelBuffer(aux);
  EXPECT_EQ(refused.status, Status::wouldExceedAllocationThreshold);
  EXPECT_EQ(refused.buffer, nullptr);
  EXPECT_EQ(pool->outstandingCount(), 5u);

  // A returned buffer's memory is handed out again, not allocated anew.
  out.back()->lockBaseAddress();
  // The address is read under a lock because baseAddress is null outside one, as the next test
  // shows.
  const std::uint8_t* memory = out.back()->baseAddress();
  out.back()->unlockBaseAddress();
  // Dropping the last reference returns the buffer to the pool, so the outstanding count falls to
  // 4 and the next create succeeds within the threshold.
  out.pop_back();
  EXPECT_EQ(pool->outstandingCount(), 4u);
  auto again = pool->createPixelBuffer(aux);
  ASSERT_EQ(again.status, Status::success);
  PixelBufferLock lock(*again.buffer, PixelBuffer::LockFlags::readWrite);
  EXPECT_EQ(lock.baseAddress(), memory);

  // Without a threshold there is no limit; buffers outliving their pool are simply freed.
  EXPECT_EQ(pool->createPixelBuffer().status, Status::success);
  auto orphan = pool->createPixelBuffer().buffer;
  // The orphan is still readable after its pool is gone.
  pool.reset();
  EXPECT_EQ(orphan->width(), 1280);
}

TEST(PixelBufferPoolTest, BaseAddressOnlyWhileLockedAndRowsFollowTheAlignment) {
  auto tight = makePool()->createPixelBuffer().buffer;
  // 1280 pixels * 4 bytes = 5120, already a multiple of 64 (80 * 64), so the row gets no padding.
  EXPECT_EQ(tight->bytesPerRow(), 5120u);
  EXPECT_EQ(tight->baseAddress(), nullptr);
  {
    PixelBufferLock lock(*tight, PixelBuffer::LockFlags::readOnly);
    EXPECT_NE(lock.baseAddress(), nullptr);
  }
  EXPECT_EQ(tight->baseAddress(), nullptr);

  auto padded = makePool(3000)->createPixelBuffer().buffer;
  // 5120 rounded up to the next multiple of 3000 is 6000, and the data is 6000 * 720 = 4320000
  // bytes.
  EXPECT_EQ(padded->bytesPerRow(), 6000u);
  EXPECT_EQ(padded->dataSize(), 6000u * 720);
}

TEST(PixelBufferPoolTest, InvalidAttributesMakeNoPool) {
  struct Case {
    int width, height;
    FourCharCode format;
    std::size_t alignment;
  };
  // Each case has one bad attribute: zero width, negative height, a pixel format the pool does not
  // accept, or zero alignment.
  for (const Case& c : {Case{0, 720, kPixelFormat32BGRA, 64}, Case{1280, -1, kPixelFormat32BGRA, 64},
                        Case{1280, 720, fourCharCode("yuvs"), 64}, Case{1280, 720, kPixelFormat32BGRA, 0}}) {
    PixelBufferAttributes attributes{c.width, c.height, c.format, c.alignment};
    EXPECT_FALSE(PixelBufferPool::create(attributes).ok());
  }
}

TEST(SampleBufferTest, TheImageBufferMustMatchTheFormatDescription) {
  auto buffer = makePool()->createPixelBuffer().buffer;
  SampleTiming timing;
  timing.presentationTimeStamp = MediaTime::fromNanoseconds(5);
  const auto matching = VideoFormatDescription::create(kPixelFormat32BGRA, 1280, 720).value();
  auto sample = SampleBuffer::createReadyWithImageBuffer(buffer, matching, timing);
  ASSERT_TRUE(sample.ok());
  EXPECT_EQ(sample.value().imageBuffer(), buffer);
  EXPECT_EQ(sample.value().presentationTimeStamp(), MediaTime::fromNanoseconds(5));

  const auto smaller = VideoFormatDescription::create(kPixelFormat32BGRA, 640, 480).value();
  // A 640x480 description cannot describe a 1280x720 buffer, so the sample is refused with
  // invalidMediaFormat.
  const auto mismatch = SampleBuffer::createReadyWithImageBuffer(buffer, smaller, timing);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().code, statusCode(Status::invalidMediaFormat));
  EXPECT_FALSE(SampleBuffer::createReadyWithImageBuffer(nullptr, matching, timing).ok());
  EXPECT_FALSE(VideoFormatDescription::create(fourCharCode("BGRA"), 0, 720).ok());
}

TEST(UuidTest, ParsesTheCanonicalFormInEitherCaseAndRejectsTheRest) {
  const auto id = Uuid::parse("0c251023-d673-4340-86e9-1517af1b0d01");
  ASSERT_TRUE(id.has_value());
  // The lower-case input parses, and string writes the hex digits in upper case.
  EXPECT_EQ(id->string(), "0C251023-D673-4340-86E9-1517AF1B0D01");
  EXPECT_EQ(id->bytes()[0], 0x0C);
  EXPECT_EQ(id->bytes()[15], 0x01);
  // Refused: empty, no hyphens, a non-hex digit, one digit too many, and a hyphen one place early.
  for (const char* bad : {"", "0C251023D673434086E91517AF1B0D01", "0C251023-D673-4340-86E9-1517AF1B0D0G",
                          "0C251023-D673-4340-86E9-1517AF1B0D011", "0C25102-3D673-4340-86E9-1517AF1B0D01"}) {
    EXPECT_FALSE(Uuid::parse(bad).has_value()) << bad;
  }
  // The four characters are packed with the first in the highest byte, and fourCharCodeString
  // reverses that packing.
  EXPECT_EQ(fourCharCode("virt"), 0x76697274u);
  EXPECT_EQ(fourCharCodeString(0x42475241u), "BGRA");
}

}  // namespace
}  // namespace vidlark::cmio
