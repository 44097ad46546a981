/*
 * Tests LoopbackHost, which finds the loopback node labelled Vidlark under a fake sysfs tree,
 * opens it through VideoNodeCalls, streams frames from an extension stream into it, and reports
 * problems to the log and to a problemNote callback. CountingSources stands in for an extension
 * with one provider, device and stream whose client, start and stop calls are counted.
 * FakeLoopbackDriver records each call the host makes to the node and can fail writes or STREAMON,
 * or withhold output. Each test calls poll() for single looks and sendFrame() for frames, then
 * checks the call list, error-log counts and notes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/cmio/ExtensionDevice.h"
#include "platform/cmio/ExtensionProvider.h"
#include "platform/cmio/ExtensionStream.h"
#include "platform/cmio/LoopbackHost.h"
#include "platform/cmio/LoopbackOutput.h"
#include "platform/cmio/PixelBufferPool.h"
#include "testing/cmio/TestHost.h"
#include "tests/platform/cmio/FakeLoopbackDriver.h"
#include "tests/support/TempDir.h"

namespace vidlark::cmio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A minimal extension: one device with one stream that counts what reaches it.
class CountingSources final : public ProviderSource, public DeviceSource, public StreamSource {
 public:
  // The constructor adds the stream to the device and the device to the provider, so startService
  // sees the whole tree.
  explicit CountingSources(Context& context)
      : provider(*this, context),
        device(context, "Cam", *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000001"), std::nullopt, this),
        stream("Cam.Video", *Uuid::parse("AAAAAAAA-0000-0000-0000-000000000002"), StreamDirection::source,
               StreamClockType::hostTime, *this) {
    device.addStream(stream);
    provider.addDevice(device);
  }

  std::optional<Error> connectClient(const Client&) override {
    ++connects;
    return std::nullopt;
  }
  void disconnectClient(const Client&) override { ++disconnects; }
  PropertySet availableProperties() const override { return {}; }
  Result<ProviderProperties> providerProperties(const PropertySet&) override { return ProviderProperties{}; }
  std::optional<Error> setProviderProperties(const ProviderProperties&) override { return std::nullopt; }
  Result<DeviceProperties> deviceProperties(const PropertySet&) override { return DeviceProperties{}; }
  std::optional<Error> setDeviceProperties(const DeviceProperties&) override { return std::nullopt; }
  std::string description() const override { return "CountingSources"; }
  std::vector<StreamFormat> formats() const override {
    // This single 1280 by 720 BGRA format is the one sendFrame builds its frames to match.
    return {StreamFormat{VideoFormatDescription::create(kPixelFormat32BGRA, 1280, 720).value(), {1, 30}, {1, 30}, {}}};
  }
  int activeFormatIndex() const override { return 0; }
  void setActiveFormatIndex(int) override {}
  Result<StreamProperties> streamProperties(const PropertySet&) override { return StreamProperties{}; }
  std::optional<Error> setStreamProperties(const StreamProperties&) override { return std::nullopt; }
  bool authorizedToStartStream(const Client&) override { return true; }
  std::optional<Error> startStream() override {
    ++starts;
    return std::nullopt;
  }
  std::optional<Error> stopStream() override {
    ++stops;
    return std::nullopt;
  }

  // The counters are atomic because run() may drive the stream from another thread while the test
  // reads them.
  std::atomic<int> connects{0}, disconnects{0}, starts{0}, stops{0};
  ExtensionProvider provider;
  ExtensionDevice device;
  ExtensionStream stream;
};

class LoopbackHostTest : public test::TempDirTest {
 protected:
  LoopbackHost::Options options() const {
    LoopbackHost::Options result;
    result.sysfsRoot = tempPath() / "sys";
    result.deviceRoot = tempPath() / "dev";
    // A short retry interval keeps repeated looks quick when run() loops. The same value is handed
    // to takesNoOutputProblem when its expected text is rebuilt.
    result.retryInterval = 10ms;
    return result;
  }
  void addNode(const std::string& node, const std::string& label) {
    const fs::path folder = tempPath() / "sys" / "class" / "video4linux" / node;
    fs::create_directories(folder);
    std::ofstream(folder / "name") << label << "\n";
  }
  // Options that reach the fake driver for the node labelled "Vidlark", and note what the host says for the user.
  LoopbackHost::Options drivenOptions() {
    addNode("video4", "Vidlark");
    LoopbackHost::Options result = options();
    // Every node call goes to the shared fake driver, so its call log and state outlive each host.
    result.nodeCalls = driver_;
    // A nullopt entry records that the host withdrew its note.
    result.problemNote = [this](const std::optional<std::string>& problem) { notes_.push_back(problem); };
    return result;
  }
  // One frame of the stream, as the pump sends it.
  void sendFrame(LoopbackHost& host) {
    // The frame has the same size and pixel format as CountingSources::formats(), so it fits what
    // the host set up on the node.
    PixelBufferAttributes attributes{1280, 720, kPixelFormat32BGRA, 64};
    auto buffer = PixelBufferPool::create(attributes).value()->createPixelBuffer().buffer;
    const auto description = VideoFormatDescription::create(kPixelFormat32BGRA, 1280, 720).value();
    const auto sample = SampleBuffer::createReadyWithImageBuffer(buffer, description, {}).value();
    host.streamSent(sources_.stream, sample, StreamDiscontinuity::none, 0);
  }
  std::size_t errorsContaining(const std::string& fragment) const {
    std::size_t count = 0;
    for (const auto& record : testHost_.log().records()) {
      // Adds one per error record containing the fragment, so an empty fragment counts every
      // error.
      count += record.level == log::Level::error && record.message.find(fragment) != std::string::npos;
    }
    return count;
  }

  TestHost testHost_;  // only for its context: manual clock and capturing log
  // Declared after testHost_ because its initializer uses testHost_.context(), and members are
  // built in declaration order.
  CountingSources sources_{testHost_.context()};
  std::shared_ptr<FakeLoopbackDriver> driver_ = std::make_shared<FakeLoopbackDriver>();
  std::vector<std::optional<std::string>> notes_;
};

using Calls = std::vector<std::string>;
// These are the calls one successful look makes on the node, in order.
const Calls kStartsStreaming{"open", "QUERYCAP", "S_FMT", "S_PARM", "STREAMON"};

TEST_F(LoopbackHostTest, TheNodeTakesTheExtensionAgainAfterEveryStopWithOrWithoutFramesSent) {
  // Each run builds and destroys a host over the same driver. Even runs send two frames, which
  // takeCalls folds into a single write.
  for (int run = 0; run < 4; ++run) {
    {
      LoopbackHost host(testHost_.context(), drivenOptions());
      ExtensionProvider::startService(sources_.provider, host);
      host.poll();  // the first look publishes at once
      ASSERT_TRUE(host.isPublishing()) << "run " << run;
      if (run % 2 == 0) {
        sendFrame(host);
        sendFrame(host);
      }
      Calls expected = kStartsStreaming;
      if (run % 2 == 0) {
        expected.push_back("write");
      }
      EXPECT_EQ(driver_->takeCalls(), expected) << "run " << run;
    }
    // Destroying the host stops streaming and closes the fd that called STREAMON, so the fake
    // driver offers output again for the next run.
    EXPECT_EQ(driver_->takeCalls(), (Calls{"STREAMOFF", "close"})) << "run " << run;
    EXPECT_TRUE(driver_->offersOutput()) << "run " << run;
  }
  EXPECT_EQ(sources_.starts, 4);
  EXPECT_EQ(sources_.stops, 4);
  EXPECT_EQ(errorsContaining(""), 0u);
  EXPECT_TRUE(notes_.empty()) << "nothing to tell the user";
}

TEST_F(LoopbackHostTest, ANodeThatTakesNoOutputIsExplainedWithTheRemedyUntilItDoes) {
  // Output is withheld before the first look, so none of the three looks may publish or start the
  // stream.
  driver_->takeOutputAway();
  LoopbackHost host(testHost_.context(), drivenOptions());
  ExtensionProvider::startService(sources_.provider, host);
  host.poll();
  host.poll();
  host.poll();
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(sources_.starts, 0);
  const std::string problem = LoopbackHost::takesNoOutputProblem(tempPath() / "dev" / "video4", "Vidlark", 10ms);
  for (const char* fragment :
       {"/dev/video4 (\"Vidlark\") takes no video from Vidlark", "another program is sending video to it",
        "the driver still counts an earlier program as its sender",
        "Quit any other program that sends video to the Vidlark camera", "sudo modprobe -r v4l2loopback",
        "Set Up Camera Device", "restart the computer"}) {
    EXPECT_NE(problem.find(fragment), std::string::npos) << fragment;
  }
  // The problem is logged once across three looks, and never under the message for a node that
  // refuses output by write().
  EXPECT_EQ(errorsContaining(problem), 1u) << "logged once";
  EXPECT_EQ(errorsContaining("does not take video output by write()"), 0u);
  // The note is renewed on every look, so that the application can tell it from one left behind.
  EXPECT_EQ(notes_, (std::vector<std::optional<std::string>>(3, problem)));

  driver_->giveOutputBack();
  host.poll();
  EXPECT_TRUE(host.isPublishing());
  EXPECT_EQ(notes_.back(), std::nullopt) << "the note goes once the camera publishes";
  EXPECT_EQ(notes_.size(), 4u);
}

TEST_F(LoopbackHostTest, AFailedWriteStopsStreamingAndTheNextLookStreamsAgain) {
  LoopbackHost host(testHost_.context(), drivenOptions());
  ExtensionProvider::startService(sources_.provider, host);
  host.poll();
  ASSERT_TRUE(host.isPublishing());
  driver_->takeCalls();

  // One failing write ends streaming. The frame after it must not reach the node, so only one
  // write shows.
  driver_->failNextWrites(1);
  sendFrame(host);
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(errorsContaining("Lost the camera device: cannot write to"), 1u);
  sendFrame(host);  // nothing more reaches the node until it is opened again
  EXPECT_EQ(driver_->takeCalls(), (Calls{"write"}));

  // The next look first stops and closes the old fd, then opens and streams again, restarting the
  // extension stream. That gives two starts and one stop.
  host.poll();
  EXPECT_TRUE(host.isPublishing());
  Calls expected{"STREAMOFF", "close"};
  expected.insert(expected.end(), kStartsStreaming.begin(), kStartsStreaming.end());
  EXPECT_EQ(driver_->takeCalls(), expected);
  sendFrame(host);
  EXPECT_EQ(driver_->takeCalls(), (Calls{"write"}));
  EXPECT_EQ(sources_.starts, 2);
  EXPECT_EQ(sources_.stops, 1);

  // A node that cannot start streaming is let go and tried again on a later look.
  driver_->failNextWrites(1);
  sendFrame(host);
  // A failed write followed by a failed STREAMON makes that look report "cannot start streaming".
  // The next look succeeds, and only one fd stays open, so the failed attempt released its own.
  driver_->failNextStreamOns(1);
  host.poll();
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(errorsContaining("cannot start streaming to"), 1u);
  host.poll();
  EXPECT_TRUE(host.isPublishing());
  EXPECT_EQ(driver_->openCount(), 1u);
}

TEST_F(LoopbackHostTest, ANodeThatFailsEveryWriteIsLoggedLostOnceUntilAFrameGetsThrough) {
  LoopbackHost host(testHost_.context(), drivenOptions());
  ExtensionProvider::startService(sources_.provider, host);
  // Every write fails, so each of the four looks publishes and the next frame loses the node
  // again, yet the loss is logged only once.
  driver_->failNextWrites(1000);
  for (int look = 0; look < 4; ++look) {
    host.poll();
    ASSERT_TRUE(host.isPublishing()) << "look " << look;
    sendFrame(host);
    EXPECT_FALSE(host.isPublishing()) << "look " << look;
  }
  EXPECT_EQ(errorsContaining("Lost the camera device"), 1u);

  // A frame getting through resets that state, so the next lost write is logged a second time.
  driver_->failNextWrites(0);
  host.poll();
  sendFrame(host);
  ASSERT_TRUE(host.isPublishing());
  driver_->failNextWrites(1);
  sendFrame(host);
  EXPECT_EQ(errorsContaining("Lost the camera device"), 2u) << "a loss after frames got through is news again";
}

TEST_F(LoopbackHostTest, WithoutANodeItSaysSoOnceAndKeepsLooking) {
  // Plain options put no node in sysfs. Four looks give one message, and no client connect or
  // stream start.
  LoopbackHost host(testHost_.context(), options());
  ExtensionProvider::startService(sources_.provider, host);
  for (int i = 0; i < 4; ++i) {
    host.poll();
  }
  EXPECT_EQ(errorsContaining("No video device labelled \"Vidlark\""), 1u);
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(sources_.connects, 0);
  EXPECT_EQ(sources_.starts, 0);

  // Something that is not a video device under our label: said once as well, never streamed to.
  addNode("video4", "Vidlark");
  fs::create_directories(tempPath() / "dev");
  // A regular file at the node path under the right label is refused, and this is said once over
  // two looks.
  std::ofstream(tempPath() / "dev" / "video4") << "not a device";
  host.poll();
  host.poll();
  EXPECT_EQ(errorsContaining("/video4 is not a video device"), 1u);
  EXPECT_FALSE(host.isPublishing());
  EXPECT_EQ(sources_.starts, 0);
}

TEST_F(LoopbackHostTest, RunLoopsUntilStopped) {
  LoopbackHost host(testHost_.context(), options());
  ExtensionProvider::startService(sources_.provider, host);
  std::atomic<bool> returned{false};
  std::thread runner([&] {
    // run() blocks in its own thread, looking again after each retry interval until stop() is
    // called.
    host.run();
    returned = true;
  });
  // It looks at least twice (one message, many looks) and does not return by itself.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Waits up to 20 seconds for the first message; run() must still not have returned by then.
  while (errorsContaining("No video device") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(errorsContaining("No video device"), 1u);
  EXPECT_FALSE(returned.load());
  // stop() from the test thread must make run() return, which join() then waits for.
  host.stop();
  runner.join();
  EXPECT_TRUE(returned.load());
}

TEST_F(LoopbackHostTest, OpeningRefusesWhatIsNotAVideoOutputDevice) {
  fs::create_directories(tempPath() / "dev");
  std::ofstream(tempPath() / "dev" / "video1") << "x";
  // A link to a real character device is still refused, because links are not followed.
  fs::create_symlink("/dev/null", tempPath() / "dev" / "video2");
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "missing", {}).ok());
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "video1", {}).ok());
  EXPECT_FALSE(LoopbackOutput::open(tempPath() / "dev" / "video2", {}).ok());  // links are not followed
  // /dev/null is a character device that answers no V4L2 query, so open fails with the
  // not-a-video-device message.
  const auto null = LoopbackOutput::open("/dev/null", {});                     // a character device without V4L2
  ASSERT_FALSE(null.ok());
  EXPECT_NE(null.error().localizedDescription.find("is not a video device"), std::string::npos);
}

TEST(LoopbackOutputTest, ConversionTakesTheDefaultYuyvOrPassesBgraThroughRowByRow) {
  // 4 pixels of 4 bytes fill 16 bytes of each 32-byte row; the remaining 16 bytes are padding.
  PixelBufferAttributes attributes{4, 2, kPixelFormat32BGRA, 32};  // rows padded to 32 bytes
  auto buffer = PixelBufferPool::create(attributes).value()->createPixelBuffer().buffer;
  PixelBufferLock lock(*buffer, PixelBuffer::LockFlags::readWrite);
  for (std::size_t i = 0; i < buffer->dataSize(); ++i) {
    // The first 16 bytes of each row are 255, which is white in BGRA, and the padding is 0x55, so
    // any padding copied into the output would show.
    lock.baseAddress()[i] = (i % 32) < 16 ? 255 : 0x55;  // white pixels, junk padding
  }
  // A default-constructed Format asks for YUYV.
  EXPECT_EQ(LoopbackOutput::Format{}.pixelFormat, LoopbackPixelFormat::yuyv);

  // YUYV takes 2 bytes per pixel, so each row is 8 bytes and two rows are 16. The 8 is passed as
  // the destination row length.
  std::vector<std::uint8_t> yuyv(8 * 2);
  LoopbackOutput::convert(*buffer, lock.baseAddress(), LoopbackPixelFormat::yuyv, 8, yuyv.data());
  for (std::size_t i = 0; i < yuyv.size(); i += 2) {
    // White comes out as luma 235 and neutral chroma 128 in every byte pair.
    EXPECT_EQ(yuyv[i], 235);
    EXPECT_EQ(yuyv[i + 1], 128);
  }
  // BGRA output uses a tight 16-byte row, so all 32 bytes must be 255 and none of the 0x55 padding
  // may appear.
  std::vector<std::uint8_t> bgra(16 * 2, 0);
  LoopbackOutput::convert(*buffer, lock.baseAddress(), LoopbackPixelFormat::bgra, 16, bgra.data());
  EXPECT_EQ(bgra, std::vector<std::uint8_t>(32, 255));
}

}  // namespace
}  // namespace vidlark::cmio
