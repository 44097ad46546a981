/*
 * Tests of camera discovery and capture. They cover the listing of devices through a test
 * provider, the folding of GStreamer caps into one format per picture size, the choice of a
 * capture mode, the identifier built from a device's properties, and CaptureSession run against
 * test sources. Collector receives a session's frames and errors through its callbacks under one
 * mutex and wakes any waiter, so a test can block with a timeout until enough of each has arrived.
 * A session is configured before it is started, and a failed configure leaves start failing too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/CaptureDeviceProvider.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/GstCaptureDeviceProvider.h"
#include "testing/media/TestCaptureDeviceProvider.h"

namespace vidlark::media {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Only a device whose name matches our camera's exactly is dropped; a lowercase spelling and a
// longer name are kept, while discoveredNames still lists all four names in the order found.
TEST(CaptureDeviceListTest, LeavesOutOurOwnCameraButNamesEverythingFound) {
  TestCaptureDeviceProvider provider({TestCaptureDeviceProvider::testDevice("a", "Desk Camera"),
                                      TestCaptureDeviceProvider::testDevice("v", "Vidlark"),
                                      TestCaptureDeviceProvider::testDevice("b", "vidlark"),
                                      TestCaptureDeviceProvider::testDevice("c", "Vidlark Camera")});
  const CaptureDeviceList list = listCaptureDevices(provider);
  std::vector<std::string> kept;
  for (const CaptureDevice& device : list.devices) {
    kept.push_back(device.uniqueID);
  }
  // Only the exact name is ours.
  EXPECT_THAT(kept, ElementsAre("a", "b", "c"));
  EXPECT_THAT(list.discoveredNames, ElementsAre("Desk Camera", "Vidlark", "vidlark", "Vidlark Camera"));
}

TEST(CaptureFormatTest, CapsMergeEncodingsPerSizeInListedOrder) {
  // GStreamer must be initialised before caps can be parsed from text.
  gst_init(nullptr, nullptr);
  GstCaps* caps = gst_caps_from_string(
      "video/x-raw, format=YUY2, width=1280, height=720, framerate={ 10/1, 5/1 }; "
      "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1; "
      "image/jpeg, width=1280, height=720, framerate={ 30/1, 15/1 }; "
      "video/x-raw, format=NV12, width=1280, height=720, framerate=10/1; "
      "video/x-bayer, width=320, height=240, framerate=30/1; "
      "image/jpeg, width=[ 160, 4096 ], height=[ 120, 2160 ], framerate=[ 1/1, 60/1 ]");
  // Expected: sizes in first-listed order (1280 x 720, then 640 x 480), the NV12 10/1 merged into
  // the YUY2 rates without repeating, the Bayer entry adding nothing, and the JPEG range adding
  // its bounds 60 and 1 to the listed 30 and 15, fastest first.
  const std::vector<CaptureFormat> formats = captureFormatsFromCaps(caps);
  gst_caps_unref(caps);
  ASSERT_EQ(formats.size(), 2u);  // the stepwise JPEG range collapses onto 1280 x 720
  EXPECT_EQ(formats[0].width, 1280);
  EXPECT_EQ(formats[0].height, 720);
  EXPECT_THAT(formats[0].rawFrameRates, ElementsAre(FrameRate{10, 1}, FrameRate{5, 1}));
  EXPECT_THAT(formats[0].jpegFrameRates,
              ElementsAre(FrameRate{60, 1}, FrameRate{30, 1}, FrameRate{15, 1}, FrameRate{1, 1}));
  EXPECT_EQ(formats[1].width, 640);
  EXPECT_THAT(formats[1].rawFrameRates, ElementsAre(FrameRate{30, 1}));
  EXPECT_TRUE(formats[1].jpegFrameRates.empty());
}

TEST(CaptureFormatTest, ModeTakesTheBestRateUpToThirtyAndPrefersUncompressed) {
  struct Case {
    std::vector<FrameRate> raw;
    std::vector<FrameRate> jpeg;
    std::optional<CaptureMode> expected;
  };
  // The rule these cases pin down: take the fastest rate at or below 30; raw wins unless JPEG is
  // faster; if every rate is above 30, take the slowest. For example, raw 10 against JPEG 30 gives
  // JPEG 30, and raw 30000/1001 is kept over JPEG at exactly 30.
  const std::vector<Case> cases = {
      {{{30, 1}}, {{30, 1}}, CaptureMode{false, {30, 1}}},
      {{{10, 1}}, {{30, 1}}, CaptureMode{true, {30, 1}}},
      {{{60, 1}, {30, 1}, {15, 1}}, {}, CaptureMode{false, {30, 1}}},
      {{{60, 1}, {50, 1}}, {}, CaptureMode{false, {50, 1}}},  // all above the cap: slowest, surplus dropped
      {{{30000, 1001}}, {{30, 1}}, CaptureMode{false, {30000, 1001}}},
      {{}, {{24, 1}}, CaptureMode{true, {24, 1}}},
      {{}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The size is fixed at 1280 x 720; only the two rate lists vary from case to case.
    EXPECT_EQ(chooseCaptureMode(CaptureFormat{1280, 720, c.raw, c.jpeg}), c.expected);
  }
}

// The identifier is "v4l2:", then the bus path (or bus_info when the bus path is absent, or
// device.path when neither is there), then ":" and the card. The /dev node never enters it, so
// renumbering to /dev/video4 leaves it unchanged.
TEST(CaptureDeviceIdentityTest, IdentifierFollowsThePortAndCardNotTheNodeNumber) {
  const std::map<std::string, std::string> udev = {{"device.api", "v4l2"},
                                                   {"api.v4l2.path", "/dev/video0"},
                                                   {"device.bus_path", "pci-0000:00:14.0-usb-0:2:1.0"},
                                                   {"api.v4l2.cap.bus_info", "usb-0000:00:14.0-2"},
                                                   {"api.v4l2.cap.card", "HD Webcam: HD Webcam"}};
  std::map<std::string, std::string> renumbered = udev;
  renumbered["api.v4l2.path"] = "/dev/video4";
  EXPECT_EQ(captureDeviceUniqueID(udev, "HD Webcam"), "v4l2:pci-0000:00:14.0-usb-0:2:1.0:HD Webcam: HD Webcam");
  EXPECT_EQ(captureDeviceUniqueID(renumbered, "HD Webcam"), captureDeviceUniqueID(udev, "HD Webcam"));

  std::map<std::string, std::string> noUdev = udev;
  noUdev.erase("device.bus_path");
  EXPECT_EQ(captureDeviceUniqueID(noUdev, "HD Webcam"), "v4l2:usb-0000:00:14.0-2:HD Webcam: HD Webcam");

  const std::map<std::string, std::string> bare = {{"device.path", "/dev/video2"}};
  // With no card property, the display name passed in takes the card's place.
  EXPECT_EQ(captureDeviceUniqueID(bare, "Camera"), "v4l2:/dev/video2:Camera");
}

// Collects what a session hands out, and lets the test wait for it.
class Collector {
 public:
  void frame(VideoFrame frame) {
    std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
    changed_.notify_all();
  }
  void error(const std::string& message) {
    std::lock_guard lock(mutex_);
    errors_.push_back(message);
    changed_.notify_all();
  }
  // Returns false once the timeout passes. The predicate asks for at least the given counts and is
  // checked again on every wakeup, so spurious or early notifications cannot end the wait.
  bool waitFor(std::size_t frames, std::size_t errors = 0, std::chrono::seconds timeout = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= frames && errors_.size() >= errors; });
  }
  // Returns a copy, so the caller can read it while the session keeps adding under the lock.
  std::vector<VideoFrame> frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::vector<std::string> errors() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<VideoFrame> frames_;
  std::vector<std::string> errors_;
};

// Both callbacks hold the collector by reference, so the collector must outlive the session; each
// test declares it first so that it is destroyed last.
CaptureSession makeSession(Collector& collector) {
  return CaptureSession([&](VideoFrame frame) { collector.frame(std::move(frame)); },
                        [&](const std::string& message) { collector.error(message); });
}

// The frames are copied out inside the scope and checked after the session is destroyed, which
// shows the pixel data outlives it.
TEST(CaptureSessionTest, TestSourceDeliversSharedBgraFramesThatOutliveTheSession) {
  Collector collector;
  std::vector<VideoFrame> frames;
  {
    CaptureSession session = makeSession(collector);
    const CaptureFormat format{320, 240, {{30, 1}}, {}};
    // configure and start return nullopt on success and the error text otherwise.
    ASSERT_EQ(session.configure(TestCaptureDeviceProvider::testDevice("t", "Test"), format), std::nullopt);
    EXPECT_EQ(session.mode(), (CaptureMode{false, {30, 1}}));
    ASSERT_EQ(session.start(), std::nullopt);
    EXPECT_TRUE(session.isRunning());
    ASSERT_TRUE(collector.waitFor(3));
    session.stop();
    EXPECT_FALSE(session.isRunning());
    frames = collector.frames();
  }
  ASSERT_GE(frames.size(), 3u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const VideoFrame& frame = frames[i];
    ASSERT_TRUE(frame.isValid());
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    EXPECT_GE(frame.stride, 320 * 4);
    // Sequence numbers start at 1 and rise by one for each frame handed out.
    EXPECT_EQ(frame.sequence, i + 1);
  }
  // The SMPTE pattern's first bar is opaque light grey (B, G, R, A), readable after the session is gone.
  const std::uint8_t* pixel = frames.front().data + frames.front().stride * 10 + 4 * 10;
  EXPECT_GT(pixel[0], 150);
  EXPECT_GT(pixel[1], 150);
  EXPECT_GT(pixel[2], 150);
  EXPECT_EQ(pixel[3], 255);
  EXPECT_TRUE(collector.errors().empty());
}

// A non-live source makes 120 buffers at 60 per second (two seconds) as fast as it can. Capped at
// 30 per second that gives about 60 frames; one either way is allowed.
TEST(CaptureSessionTest, FasterSourceIsCappedAtThirtyFramesPerSecond) {
  Collector collector;
  CaptureSession session = makeSession(collector);
  CaptureDevice device = TestCaptureDeviceProvider::testDevice("fast", "Fast", {{160, 120, {{60, 1}}, {}}});
  // Two seconds of 60-per-second video as fast as it can be made, then the end of the stream.
  device.source.properties = {{"is-live", "false"}, {"num-buffers", "120"}};
  ASSERT_EQ(session.configure(device, device.formats.front()), std::nullopt);
  ASSERT_EQ(session.start(), std::nullopt);
  // Waits for no particular frame count but one error: the end of the stream is reported as an
  // error.
  ASSERT_TRUE(collector.waitFor(0, 1));
  EXPECT_THAT(collector.errors(), ElementsAre("the camera stopped delivering pictures"));
  EXPECT_GE(collector.frames().size(), 59u);
  EXPECT_LE(collector.frames().size(), 61u);
}

TEST(CaptureSessionTest, DeviceThatCannotBeOpenedFailsConfiguration) {
  Collector collector;
  CaptureSession session = makeSession(collector);
  CaptureDevice device = TestCaptureDeviceProvider::testDevice("gone", "Gone");
  // A path that cannot exist; the error text must name it.
  device.source = CaptureSource{"v4l2src", {{"device", "/nonexistent/video7"}}};
  const std::optional<std::string> error = session.configure(device, device.formats.front());
  ASSERT_TRUE(error.has_value());
  EXPECT_THAT(*error, ::testing::HasSubstr("/nonexistent/video7"));
  // start after a failed configure must fail as well, and leave the session stopped.
  EXPECT_FALSE(session.start() == std::nullopt);
  EXPECT_FALSE(session.isRunning());

  device.source = CaptureSource{"noSuchSourceElement", {}};
  // An unknown source element fails configure even with no format given; value_or("") turns a
  // missing error into a failed match rather than an exception.
  EXPECT_THAT(session.configure(device, std::nullopt).value_or(""), ::testing::HasSubstr("noSuchSourceElement"));
}

}  // namespace
}  // namespace vidlark::media
