#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "testing/cmio/TestHost.h"
#include "tests/extension/ExtensionTestFixture.h"

namespace vidlark::extension::test {
namespace {

using namespace std::chrono_literals;

TEST_F(ExtensionTest, TwoClientsCountUpAndDownAndTheLastStopCancelsTheTimer) {
  const auto first = host_.connectClient(std::string("com.example.A"));
  const auto second = host_.connectClient(std::string("com.example.B"));

  EXPECT_FALSE(host_.startStream(first).has_value());
  EXPECT_EQ(device().streamingCounter(), 1u);
  EXPECT_TRUE(device().isPumping());
  settle();
  EXPECT_EQ(host_.frameCount(), 1u);  // the first tick comes at once

  EXPECT_FALSE(host_.startStream(second).has_value());
  EXPECT_EQ(device().streamingCounter(), 2u);
  tick();
  host_.clearFrames();

  EXPECT_FALSE(host_.stopStream().has_value());
  EXPECT_EQ(device().streamingCounter(), 1u);
  EXPECT_TRUE(device().isPumping());
  tick(3);
  EXPECT_EQ(host_.frameCount(), 3u);  // frames keep flowing for the remaining client

  EXPECT_FALSE(host_.stopStream().has_value());
  EXPECT_EQ(device().streamingCounter(), 0u);
  EXPECT_FALSE(device().isPumping());
  host_.clearFrames();
  tick(3);
  EXPECT_EQ(host_.frameCount(), 0u);

  // A stop with nobody streaming leaves everything idle.
  EXPECT_FALSE(host_.stopStream().has_value());
  EXPECT_EQ(device().streamingCounter(), 0u);
  EXPECT_FALSE(device().isPumping());
}

TEST_F(ExtensionTest, PumpRunsAtThirtyFramesPerSecondStampedWithTheHostClock) {
  host_.startStream(host_.connectClient(std::nullopt));
  host_.clock().advance(1s);  // 30 more deadlines pass
  settle();
  const auto frames = host_.frames();
  ASSERT_EQ(frames.size(), 31u);
  for (const auto& frame : frames) {
    const auto pts = frame.presentationTimeStamp;
    ASSERT_TRUE(pts.isValid());
    ASSERT_EQ(pts.timescale, 1'000'000'000);
    EXPECT_EQ(frame.hostTimeInNanoseconds, static_cast<std::uint64_t>(pts.value));
  }
  ASSERT_TRUE(frames.back().sample.has_value());
  EXPECT_FALSE(frames.back().sample->timing().duration.isValid());
  EXPECT_FALSE(frames.back().sample->timing().decodeTimeStamp.isValid());
  // The manual clock jumped a whole second at once, so every tick saw its end.
  EXPECT_EQ(frames.back().hostTimeInNanoseconds, 1001'000'000'000ull);
  EXPECT_EQ(frames.back().sample->formatDescription(), *device().videoDescription());
}

TEST_F(ExtensionTest, WithoutAFrameFileEveryTickSendsTheFillAndTheFileIsPickedUpLater) {
  host_.setHeldSampleLimit(std::nullopt);
  host_.startStream(host_.connectClient(std::nullopt));
  tick(2);
  ASSERT_EQ(host_.frameCount(), 3u);
  for (const auto& frame : host_.frames()) {
    ASSERT_TRUE(frame.sample.has_value());
    EXPECT_TRUE(isDarkGreyFill(*frame.sample));
  }
  EXPECT_FALSE(device().hasFrameBufferMapping());
  host_.clearFrames();

  // The application starts after the pump.
  const auto pixels = publishPatternAndTick(3);
  EXPECT_TRUE(device().hasFrameBufferMapping());
  EXPECT_EQ(pixelsOf(*lastFrame().sample), pixels);
}

TEST_F(ExtensionTest, FreshFramesAreCopiedByteForByteUntilTheirRecordIsThreeQuartersOfASecondOld) {
  startOneStream();
  const auto first = publishPatternAndTick(1);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), first);

  const auto second = publishPatternAndTick(2);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), second);
  host_.clearFrames();

  // The application quits: the record was written one tick (1/30 s) before the copy above; 21 more ticks
  // (0.733 s old) still copy it, the next (0.767 s) sends the fill.
  tick(21);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), second);
  tick();
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));
}

TEST_F(ExtensionTest, FreshnessFollowsTheRecordsTimestamp) {
  struct Case {
    const char* name;
    double age;  // seconds before now
    bool fresh;
  };
  const Case cases[] = {
      {"just written", 0.0, true}, {"just under the limit", 0.7499, true}, {"exactly at the limit", 0.75, false},
      {"old", 5.0, false},         {"from the future", -30.0, true},
  };
  startOneStream();
  const auto pixels = patternFrame(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publishFrame(pixels, host_.wallClockSeconds() + CameraExtensionDeviceSource::kTickInterval.count() / 1e9 - c.age);
    tick();
    const auto frame = lastFrame();
    if (c.fresh) {
      EXPECT_EQ(pixelsOf(*frame.sample), pixels);
    } else {
      EXPECT_TRUE(isDarkGreyFill(*frame.sample));
    }
  }
}

TEST_F(ExtensionTest, BrokenStateRecordsAndShortFrameFilesGiveTheFill) {
  startOneStream();
  // A frame.raw shorter than one frame is no buffer: no mapping, no crash.
  {
    std::ofstream shortFile(container() / "frame.raw", std::ios::binary);
    shortFile << std::string(1000, 'x');
  }
  FrameBridge::writeState(container(), 1, host_.wallClockSeconds());
  tick();
  EXPECT_FALSE(device().hasFrameBufferMapping());
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));

  std::filesystem::remove(container() / "frame.raw");
  publishFrame(patternFrame(4), host_.wallClockSeconds());
  // A state file of the wrong length reads as no state.
  {
    std::ofstream state(container() / "frame_state.bin", std::ios::binary | std::ios::trunc);
    state << std::string(15, '\0');
  }
  tick();
  EXPECT_TRUE(device().hasFrameBufferMapping());
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));
}

TEST_F(ExtensionTest, AFrameFileCutShortAfterItWasMappedGivesTheFillNotACrash) {
  startOneStream();
  const auto pixels = publishPatternAndTick(2);
  ASSERT_TRUE(device().hasFrameBufferMapping());
  std::filesystem::resize_file(container() / "frame.raw", 1000);
  FrameBridge::writeState(container(), 50, host_.wallClockSeconds());
  tick();
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));

  // Back to full length (the application opened it again): copying resumes on the same mapping.
  std::filesystem::resize_file(container() / "frame.raw", FrameBridge::bufferLength);
  publishFrame(pixels, host_.wallClockSeconds());
  tick();
  EXPECT_EQ(pixelsOf(*lastFrame().sample), pixels);
}

TEST_F(ExtensionTest, ABusyBufferResendsThePreviousFrame) {
  startOneStream();
  const auto pixels = publishPatternAndTick(5);
  const auto previous = lastFrame();
  ASSERT_EQ(pixelsOf(*previous.sample), pixels);

  // The application is rendering the next frame (it holds the exclusive lock).
  FrameBridge::writeState(container(), 99, host_.wallClockSeconds());
  const int fd = ::open((container() / "frame.raw").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  tick();
  const auto resent = lastFrame();
  EXPECT_EQ(pixelsOf(*resent.sample), pixels);
  EXPECT_GT(resent.hostTimeInNanoseconds, previous.hostTimeInNanoseconds);
  ::close(fd);

  const auto next = publishPatternAndTick(6);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), next);
}

TEST_F(ExtensionTest, ABufferHeldForSecondsResendsThePreviousFrameOnlyWhileItIsFresh) {
  startOneStream();
  const auto pixels = patternFrame(9);
  // A frame that is already a fifth of a second old when it is copied.
  const double written = host_.wallClockSeconds() - 0.2;
  publishFrame(pixels, written);
  tick();
  ASSERT_EQ(pixelsOf(*lastFrame().sample), pixels);

  // Something of the user's takes the buffer's lock and keeps it for two seconds (a debugger, a stalled writer).
  const int fd = ::open((container() / "frame.raw").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  int resent = 0;
  int fills = 0;
  for (int i = 0; i < 60; ++i) {
    host_.clearFrames();
    tick();
    ASSERT_EQ(host_.frameCount(), 1u) << "tick " << i << ": every tick sends";
    const double age = host_.wallClockSeconds() - written;
    if (age < FrameBridge::freshnessInterval) {
      EXPECT_EQ(pixelsOf(*lastFrame().sample), pixels) << "tick " << i << " at " << age << " s";
      ++resent;
    } else {
      EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample)) << "tick " << i << " at " << age << " s";
      ++fills;
    }
  }
  EXPECT_EQ(resent, 15);  // ages 0.27 to 0.73 s
  EXPECT_EQ(fills, 45);
  ::close(fd);

  const auto next = publishPatternAndTick(10);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), next);
}

TEST_F(ExtensionTest, ABusyTickWhoseLastPictureIsWithTheClientsSendsTheFillOnceThatPictureIsOld) {
  host_.setHeldSampleLimit(std::nullopt);  // the client holds every sample
  startOneStream();
  publishFrame(patternFrame(11), host_.wallClockSeconds());
  tick(5);  // four frames, then the pool is out and the pump lets go of the picture it kept
  ASSERT_EQ(host_.frameCount(), 5u);

  const int fd = ::open((container() / "frame.raw").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  host_.clearFrames();  // the clients let go, still showing the frame
  tick(17);             // up to 0.73 s old: nothing rather than a grey flash
  EXPECT_EQ(host_.frameCount(), 0u);
  tick(3);  // from 0.77 s on: the fill, busy or not
  ASSERT_EQ(host_.frameCount(), 3u);
  for (const auto& frame : host_.frames()) {
    EXPECT_TRUE(isDarkGreyFill(*frame.sample));
  }
  ::close(fd);
}

TEST_F(ExtensionTest, ABusyBufferBeforeAnyFrameWasSentGivesTheFill) {
  publishFrame(patternFrame(7), host_.wallClockSeconds());
  const int fd = ::open((container() / "frame.raw").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  startOneStream();
  EXPECT_TRUE(isDarkGreyFill(*lastFrame().sample));
  ::close(fd);
}

TEST_F(ExtensionTest, AtMostFiveBuffersAreOutAndTicksBeyondThatSendNothing) {
  host_.setHeldSampleLimit(std::nullopt);  // the client holds on to every sample
  host_.startStream(host_.connectClient(std::nullopt));
  tick(6);  // 7 ticks
  EXPECT_EQ(host_.frameCount(), 5u);
  const auto messages = host_.log().messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Out of pixel buffers: -3"), 2);

  // Clients let go: the pool serves again.
  host_.clearFrames();
  tick();
  EXPECT_EQ(host_.frameCount(), 1u);
}

TEST_F(ExtensionTest, ThePictureKeptForABusyTickGivesItsBufferUpToClients) {
  host_.setHeldSampleLimit(std::size_t{0});  // the client lets every sample go at once
  startOneStream();
  const auto pixels = publishPatternAndTick(6);
  ASSERT_EQ(device().bufferPool()->outstandingCount(), 1u) << "the pump keeps the buffer it sent last";

  // Clients take the other four: the next tick still sends, from the buffer the pump kept.
  std::vector<std::shared_ptr<cmio::PixelBuffer>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(device().bufferPool()->createPixelBuffer({.allocationThreshold = 5}).buffer);
    ASSERT_NE(clients.back(), nullptr);
  }
  host_.clearFrames();
  const auto next = publishPatternAndTick(8);
  EXPECT_EQ(host_.frameCount(), 1u);
  EXPECT_EQ(device().bufferPool()->outstandingCount(), 5u);
  const auto messages = host_.log().messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.starts_with("Out of pixel buffers"); }),
            0);

  // The client holds all five, the last one sent among them: the pump lets go of it and that tick sends nothing.
  clients.clear();
  host_.clearFrames();
  host_.setHeldSampleLimit(std::nullopt);
  tick(6);
  EXPECT_EQ(host_.frameCount(), 5u);
  // A busy tick then has no previous picture of its own to send: nothing goes out, never the grey fill.
  host_.clearFrames();
  const int fd = ::open((container() / "frame.raw").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  tick();
  EXPECT_EQ(host_.frameCount(), 0u);
  ::close(fd);
  tick();
  ASSERT_EQ(host_.frameCount(), 1u);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), next);
}

TEST_F(ExtensionTest, APoolBufferWithoutMemoryIsNotSent) {
  startOneStream();
  host_.clearFrames();
  device().bufferPool()->setHandsOutBuffersWithoutMemory(true);
  publishFrame(patternFrame(7), host_.wallClockSeconds());
  tick(2);
  EXPECT_EQ(host_.frameCount(), 0u);
  const auto messages = host_.log().messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Pixel buffer without a base address"), 2);

  device().bufferPool()->setHandsOutBuffersWithoutMemory(false);
  tick();
  ASSERT_EQ(host_.frameCount(), 1u);
  EXPECT_EQ(pixelsOf(*lastFrame().sample), patternFrame(7));
}

TEST_F(ExtensionTest, StreamingNeverStartsWithoutAPool) {
  source_.reset();
  host_.context().setRefusesPixelBufferPools(true);
  source_ = std::make_unique<CameraExtensionProviderSource>(host_.context(), nullptr);
  cmio::ExtensionProvider::startService(source_->provider(), host_);
  EXPECT_EQ(device().bufferPool(), nullptr);

  const auto error = host_.startStream(host_.connectClient(std::nullopt));
  ASSERT_TRUE(error.has_value());  // reported, not a silent success
  EXPECT_EQ(error->localizedDescription, "The stream cannot start: there is no pixel buffer pool");
  EXPECT_EQ(device().streamingCounter(), 0u);
  EXPECT_FALSE(device().isPumping());
  tick(3);
  EXPECT_EQ(host_.frameCount(), 0u);
}

TEST_F(ExtensionTest, StopAndStartAgainKeepsTheMapping) {
  startOneStream();
  publishPatternAndTick(8);
  ASSERT_TRUE(device().hasFrameBufferMapping());
  host_.stopStream();
  startOneStream();
  EXPECT_TRUE(device().hasFrameBufferMapping());
  EXPECT_EQ(pixelsOf(*lastFrame().sample), patternFrame(8));
}

}  // namespace
}  // namespace vidlark::extension::test
