/*
 * Checks that LoopbackOutput, opened on a loopback video node through a FakeLoopbackDriver, claims
 * the node, sets its format and rate, streams converted frames and gives the node back when
 * destroyed. It also checks that each failure along the way closes the node without leaving it
 * claimed. The fake records every driver call, and takeCalls returns and clears that record, so
 * each run or attempt is checked on its own. picture and writeOne supply one 1280x720 BGRA frame
 * per write.
 */
#include "platform/cmio/LoopbackOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cmio/PixelBufferPool.h"
#include "tests/platform/cmio/FakeLoopbackDriver.h"

namespace vidlark::cmio {
namespace {

using Calls = std::vector<std::string>;

std::shared_ptr<PixelBuffer> picture() {
  PixelBufferAttributes attributes{1280, 720, kPixelFormat32BGRA, 64};
  // The pool is a temporary, so the returned buffer outlives it; 64-byte alignment leaves the 1280
  // * 4 = 5120-byte rows unpadded.
  return PixelBufferPool::create(attributes).value()->createPixelBuffer().buffer;
}

std::optional<Error> writeOne(LoopbackOutput& output) {
  const auto buffer = picture();
  // The lock supplies the base address that writeFrame reads from and stays held until writeFrame
  // has returned.
  PixelBufferLock lock(*buffer, PixelBuffer::LockFlags::readOnly);
  return output.writeFrame(*buffer, lock.baseAddress());
}

TEST(LoopbackOutputStreamingTest, StreamsAsTheNodesWriterAndGivesTheNodeBackWhenItGoes) {
  auto driver = std::make_shared<FakeLoopbackDriver>();
  // Opening the same node three times succeeds only if each destruction really gave it back.
  for (int run = 0; run < 3; ++run) {
    auto opened = LoopbackOutput::open("/dev/video7", {}, nullptr, driver);
    ASSERT_TRUE(opened.ok()) << "run " << run << ": " << opened.error().localizedDescription;
    EXPECT_FALSE(driver->offersOutput()) << "while we stream, the node is ours";
    {
      LoopbackOutput output = std::move(opened).value();  // the moved-from output closes nothing
      EXPECT_FALSE(writeOne(output).has_value());
      EXPECT_FALSE(writeOne(output).has_value());
      // 1280 * 720 * 2 = 1843200 bytes is the YUYV size at two bytes a pixel, half the BGRA
      // source, so the frame was converted before it was written.
      EXPECT_EQ(driver->lastWriteLength(), 1280u * 720u * 2u);
    }
    // Format before streaming, streaming before the first frame, the stop before the close.
    EXPECT_EQ(driver->takeCalls(),
              (Calls{"open", "QUERYCAP", "S_FMT", "S_PARM", "STREAMON", "write", "STREAMOFF", "close"}))
        << "run " << run;
    EXPECT_TRUE(driver->offersOutput()) << "run " << run << ": the next writer can have the node";
    EXPECT_EQ(driver->openCount(), 0u);
  }
  const auto formats = driver->formats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().width, 1280u);
  EXPECT_EQ(formats.back().height, 720u);
  // The last format the driver was given is the picture's size in YUYV.
  EXPECT_EQ(formats.back().pixelformat, static_cast<std::uint32_t>(V4L2_PIX_FMT_YUYV));
}

TEST(LoopbackOutputStreamingTest, ANodeThatTakesNoOutputOrCannotStreamIsClosedUnused) {
  auto driver = std::make_shared<FakeLoopbackDriver>();

  driver->takeOutputAway();
  auto taken = LoopbackOutput::open("/dev/video7", {}, nullptr, driver);
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(taken.error().code, LoopbackOutput::kTakesNoOutput);
  EXPECT_EQ(taken.error().localizedDescription, "/dev/video7 takes no video output now");
  // The open is refused right after QUERYCAP, so no format is set before the close.
  EXPECT_EQ(driver->takeCalls(), (Calls{"open", "QUERYCAP", "close"}));

  driver->giveOutputBack();
  driver->failNextStreamOns(1);
  auto refused = LoopbackOutput::open("/dev/video7", {}, nullptr, driver);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().localizedDescription.find("cannot start streaming to /dev/video7"), std::string::npos);
  // STREAMON failed, so no STREAMOFF comes before the close.
  EXPECT_EQ(driver->takeCalls(), (Calls{"open", "QUERYCAP", "S_FMT", "S_PARM", "STREAMON", "close"}));
  EXPECT_TRUE(driver->offersOutput());
  EXPECT_EQ(driver->openCount(), 0u);

  // A failed write is handed up; the output still stops streaming when it goes.
  {
    auto opened = LoopbackOutput::open("/dev/video7", {}, nullptr, driver);
    ASSERT_TRUE(opened.ok());
    LoopbackOutput output = std::move(opened).value();
    driver->failNextWrites(1);
    const auto failure = writeOne(output);
    ASSERT_TRUE(failure.has_value());
    // The driver's errno comes up as the error code.
    EXPECT_EQ(failure->code, EIO);
  }
  EXPECT_EQ(driver->takeCalls(),
            (Calls{"open", "QUERYCAP", "S_FMT", "S_PARM", "STREAMON", "write", "STREAMOFF", "close"}));
  EXPECT_TRUE(driver->offersOutput());
}

}  // namespace
}  // namespace vidlark::cmio
