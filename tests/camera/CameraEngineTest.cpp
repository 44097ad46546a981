/*
 * Tests the camera engine against fakes: a device provider listing the application's own device
 * "v" ahead of two physical cameras of different widths, a permission prompt the test answers by
 * hand, a manual clock, and a sink that counts submitted frames. The fixture builds the engine
 * from a dependencies struct whose callbacks read the test's camera selection and count, or
 * refuse, frame-buffer opens. Each test drives start, stop or restartIfRunning and then either
 * drains the capture queue and pumps Qt events to receive the engine's report, or polls with
 * waitUntil until frames or running state appear.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "camera/CameraEngine.h"
#include "shared/FrameBridge.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

using namespace std::chrono_literals;
using media::CaptureFormat;
using media::TestCaptureDeviceProvider;
using test::waitUntil;

// Stands in for the compositor: counts what arrives.
class FakeFrameSink final : public CameraFrameSink {
 public:
  // True once any buffer has been handed over; the count lets a test check that only one was ever
  // given.
  bool hasFrameBuffer() const override { return buffers > 0; }
  void setFrameBuffer(SharedFrameBuffer) override { ++buffers; }
  void setVideoSource(std::weak_ptr<VideoFrameSource>) override {}
  // Kept under the mutex so a test can copy the handler out and call it, and can check after the
  // engine is destroyed that it was cleared.
  void setFramePublishedHandler(std::function<void()> handler) override {
    std::lock_guard lock(mutex);
    published = std::move(handler);
  }
  // Takes the same mutex the test-side readers use, because frames arrive off the test thread.
  void submit(media::VideoFrame frame) override {
    std::lock_guard lock(mutex);
    ++frames;
    lastWidth = frame.width;
  }
  std::uint64_t generation() const override { return 0; }

  int frameCount() {
    std::lock_guard lock(mutex);
    return frames;
  }
  int width() {
    std::lock_guard lock(mutex);
    return lastWidth;
  }
  // Clears the counts between cases so the next wait and width check see only the new camera's
  // frames.
  void resetFrames() {
    std::lock_guard lock(mutex);
    frames = 0;
    lastWidth = 0;
  }

  // Atomic because tests read it without the mutex.
  std::atomic<int> buffers{0};
  std::mutex mutex;
  std::function<void()> published;
  int frames = 0;
  int lastWidth = 0;
};

// A permission prompt that the test answers.
class FakeAuthorization final : public media::CameraAuthorization {
 public:
  media::CameraAuthorizationStatus status() override {
    std::lock_guard lock(mutex);
    return current;
  }
  // Parks the callback instead of calling it, so the engine's start stays held at the permission
  // step until the test calls answer.
  void requestAccess(std::function<void()> answered) override {
    std::lock_guard lock(mutex);
    pending = std::move(answered);
    asked.notify_all();
  }
  // Times out after 5 s and returns false, so an ASSERT fails instead of the test hanging.
  bool waitForRequest() {
    std::unique_lock lock(mutex);
    return asked.wait_for(lock, 5s, [this] { return static_cast<bool>(pending); });
  }
  // Must follow a parked request, since it calls the parked callback. The new status is stored
  // first so the callback sees it, and the callback runs after the lock is released because
  // status() takes the same non-recursive mutex.
  void answer(media::CameraAuthorizationStatus result) {
    std::function<void()> callback;
    {
      std::lock_guard lock(mutex);
      current = result;
      callback = std::move(pending);
    }
    callback();
  }

  std::mutex mutex;
  std::condition_variable asked;
  // Authorized by default, so tests that are not about permission start without any prompt.
  media::CameraAuthorizationStatus current = media::CameraAuthorizationStatus::authorized;
  std::function<void()> pending;
};

class CameraEngineTest : public ::testing::Test {
 protected:
  // Member initializers have already run here, so every shared pointer handed to the engine is
  // set.
  CameraEngineTest() {
    CameraEngine::Dependencies dependencies;
    dependencies.devices = provider;
    dependencies.authorization = authorization;
    dependencies.clock = clock;
    dependencies.frames = sink;
    // Read through the mutex because select() can change the choice while the engine is running.
    dependencies.selectedCameraUniqueID = [this] {
      std::lock_guard lock(selectionMutex);
      return selection;
    };
    // Counts every call; with bufferAvailable false it refuses, which is how the buffer-failure
    // path is reached. Otherwise it maps the writer side (true) in the temporary folder.
    dependencies.openFrameBuffer = [this]() -> std::optional<SharedFrameBuffer> {
      ++bufferOpens;
      if (!bufferAvailable) {
        return std::nullopt;
      }
      return FrameBridge::openSharedBuffer(dir.path(), true);
    };
    engine = std::make_unique<CameraEngine>(std::move(dependencies));
  }

  void select(std::string id) {
    std::lock_guard lock(selectionMutex);
    selection = std::move(id);
  }

  // Runs the queued configuration and delivers its report.
  void settle() {
    // The report is posted once the queued configuration finishes, so events are processed only
    // after the queue has drained.
    engine->waitForCaptureQueue();
    QCoreApplication::processEvents();
  }

  test::TempDir dir;
  // "a" and "b" each offer a single 30/1 format, 320 and 160 pixels wide, so a test can tell which
  // camera is running from the width of the frames that arrive.
  std::shared_ptr<TestCaptureDeviceProvider> provider =
      std::make_shared<TestCaptureDeviceProvider>(std::vector<media::CaptureDevice>{
          TestCaptureDeviceProvider::testDevice("v", "Vidlark"),
          TestCaptureDeviceProvider::testDevice("a", "Desk", {{320, 240, {{30, 1}}, {}}}),
          TestCaptureDeviceProvider::testDevice("b", "Doc", {{160, 120, {{30, 1}}, {}}})});
  std::shared_ptr<FakeAuthorization> authorization = std::make_shared<FakeAuthorization>();
  // Time moves only through advance(), so elapsed-second checks are exact.
  std::shared_ptr<dispatch::ManualClock> clock = std::make_shared<dispatch::ManualClock>(50s);
  std::shared_ptr<FakeFrameSink> sink = std::make_shared<FakeFrameSink>();
  std::mutex selectionMutex;
  std::string selection;
  std::atomic<int> bufferOpens{0};
  std::atomic<bool> bufferAvailable{true};
  std::unique_ptr<CameraEngine> engine;
};

// With the 921,600-pixel frame as target, 960 x 540 (518,400) is 403,200 away against 1,152,000
// for 1920 x 1080, and 800 x 600 beats 640 x 480 by 441,600 to 614,400. An empty list gives no
// format.
TEST(CameraEngineFormatTest, NearestPixelCountToTheFrameWinsAndTiesKeepTheEarlierFormat) {
  const auto format = [](int w, int h) { return CaptureFormat{w, h, {{30, 1}}, {}}; };
  struct Case {
    std::vector<CaptureFormat> formats;
    std::optional<CaptureFormat> expected;
  };
  const std::vector<Case> cases = {
      {{format(1920, 1080), format(1280, 720)}, format(1280, 720)},
      {{format(1920, 1080), format(960, 540)}, format(960, 540)},
      {{format(1152, 800), format(1280, 720)}, format(1152, 800)},  // both exactly 921,600 pixels
      {{format(640, 480), format(1920, 1080), format(800, 600)}, format(800, 600)},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CameraEngine::preferredFormat(c.formats), c.expected);
  }
}

TEST_F(CameraEngineTest, StartRunsTheChosenCameraOrTheFirstPhysicalOne) {
  struct Case {
    std::string selection;
    int expectedWidth;
  };
  // Our own device is listed first but never chosen; an unknown or automatic choice takes the first camera.
  for (const Case& c : std::vector<Case>{{"b", 160}, {"", 320}, {"unplugged", 320}, {"v", 320}}) {
    SCOPED_TRACE(c.selection);
    select(c.selection);
    sink->resetFrames();
    engine->start();
    // Waiting for two frames, not just the running flag, makes sure the width read next comes from
    // the stream that was just started.
    ASSERT_TRUE(waitUntil([&] { return engine->isRunning() && sink->frameCount() >= 2; }));
    EXPECT_EQ(sink->width(), c.expectedWidth);
    EXPECT_EQ(engine->lastError(), std::nullopt);
    engine->stop();
    // The stop takes effect at once, without any event processing.
    EXPECT_FALSE(engine->isRunning());
  }
  // The buffer was mapped once and kept across every stop and start.
  EXPECT_EQ(bufferOpens.load(), 1);
  // setFrameBuffer was called only once, matching the single open.
  EXPECT_EQ(sink->buffers.load(), 1);
}

TEST_F(CameraEngineTest, FailuresPublishTheirMessageAndASuccessfulStartClearsIt) {
  // With only the application's own device listed, the message names what was found.
  provider->setDevices({TestCaptureDeviceProvider::testDevice("v", "Vidlark")});
  engine->start();
  settle();
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(engine->lastError(), QString("No physical camera device available (only found: Vidlark)"));

  media::CaptureDevice broken = TestCaptureDeviceProvider::testDevice("x", "Broken");
  // A real capture source pointing at a path that does not exist, so the failure happens when the
  // session is configured and its message carries that path.
  broken.source = media::CaptureSource{"v4l2src", {{"device", "/nonexistent/video3"}}};
  provider->setDevices({broken});
  engine->start();
  settle();
  ASSERT_TRUE(engine->lastError().has_value());
  EXPECT_TRUE(engine->lastError()->startsWith("Camera permission denied or unavailable: "));
  EXPECT_TRUE(engine->lastError()->contains("/nonexistent/video3"));

  provider->setDevices({TestCaptureDeviceProvider::testDevice("a", "Desk")});
  // Opening the buffer now fails after the device is configured, so nothing is started and no
  // frame reaches the sink.
  bufferAvailable = false;
  engine->start();
  settle();
  EXPECT_EQ(engine->lastError(), QString("Could not open the shared frame buffer"));
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(sink->frameCount(), 0);  // configured but never started

  bufferAvailable = true;
  // The same start with the buffer back clears the error left by the previous one.
  engine->start();
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  EXPECT_EQ(engine->lastError(), std::nullopt);

  // A stop keeps whatever message there is; here none.
  engine->stop();
  EXPECT_EQ(engine->lastError(), std::nullopt);
}

TEST_F(CameraEngineTest, StopKeepsTheLastError) {
  provider->setDevices({});
  engine->start();
  settle();
  // With no devices at all, the message has no list of devices found.
  EXPECT_EQ(engine->lastError(), QString("No physical camera device available"));
  engine->stop();
  // Delivers anything the stop posted, so the check below sees its full effect.
  QCoreApplication::processEvents();
  EXPECT_EQ(engine->lastError(), QString("No physical camera device available"));
}

TEST_F(CameraEngineTest, PermissionIsAskedForAndNothingIsReportedBeforeTheAnswer) {
  authorization->current = media::CameraAuthorizationStatus::denied;
  engine->start();
  settle();
  // A status that is already denied gives its message at once, without a request.
  EXPECT_EQ(engine->lastError(),
            QString::fromUtf8("Camera access denied — enable it by adding your user to the \"video\" group"));

  authorization->current = media::CameraAuthorizationStatus::notDetermined;
  engine->start();
  ASSERT_TRUE(authorization->waitForRequest());
  // Events are processed while the request is still open, to show that nothing runs or is reported
  // before the answer.
  QCoreApplication::processEvents();
  EXPECT_FALSE(engine->isRunning());  // still waiting for the user
  authorization->answer(media::CameraAuthorizationStatus::denied);
  settle();
  EXPECT_EQ(engine->lastError(), QString("Camera access was not granted"));

  authorization->current = media::CameraAuthorizationStatus::notDetermined;
  engine->start();
  ASSERT_TRUE(authorization->waitForRequest());
  authorization->answer(media::CameraAuthorizationStatus::authorized);
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  EXPECT_EQ(engine->lastError(), std::nullopt);
}

TEST_F(CameraEngineTest, AStopDuringTheConfigurationWins) {
  // Held in the permission step, so the stop comes while the start is being configured.
  authorization->current = media::CameraAuthorizationStatus::notDetermined;
  engine->start();
  ASSERT_TRUE(authorization->waitForRequest());
  // The stop arrives while the start is parked in requestAccess.
  engine->stop();
  authorization->answer(media::CameraAuthorizationStatus::authorized);
  settle();
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(sink->frameCount(), 0);  // the session was never started

  // A success report already on its way when the stop comes is dropped too.
  engine->start();
  // The configuration finishes and its success report is queued but not yet delivered when stop is
  // called.
  engine->waitForCaptureQueue();
  engine->stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(engine->broadcastElapsedSeconds(), 0);

  // So is the failure of a start the user stopped: it reaches neither lastError nor a later good start.
  authorization->current = media::CameraAuthorizationStatus::notDetermined;
  engine->start();
  ASSERT_TRUE(authorization->waitForRequest());
  engine->stop();
  authorization->answer(media::CameraAuthorizationStatus::denied);
  settle();
  EXPECT_EQ(engine->lastError(), std::nullopt);
  // Reset so the final start passes permission without a prompt.
  authorization->current = media::CameraAuthorizationStatus::authorized;

  // A later start works as usual.
  engine->start();
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  EXPECT_EQ(engine->lastError(), std::nullopt);
}

TEST_F(CameraEngineTest, RestartOnlyWhileRunningAndItKeepsTheBroadcastClock) {
  // Before any start there is nothing to restart; no buffer is even opened.
  engine->restartIfRunning();
  settle();
  EXPECT_FALSE(engine->isRunning());
  EXPECT_EQ(bufferOpens.load(), 0);  // nothing was configured

  select("a");
  engine->start();
  ASSERT_TRUE(waitUntil([&] { return engine->isRunning(); }));
  clock->advance(5s);
  ASSERT_TRUE(waitUntil([&] { return engine->broadcastElapsedSeconds() == 5; }));

  select("b");
  // Switching to "b" and restarting; a width of 160 proves the new camera is running.
  engine->restartIfRunning();
  ASSERT_TRUE(waitUntil([&] { return sink->width() == 160; }));
  settle();
  EXPECT_TRUE(engine->isRunning());
  clock->advance(2s);
  // 5 s before the restart plus 2 s after gives 7, so the restart did not reset the broadcast
  // clock.
  ASSERT_TRUE(waitUntil([&] { return engine->broadcastElapsedSeconds() == 7; }));

  engine->stop();
  // Only a stop zeroes the elapsed time, and it does so at once.
  EXPECT_EQ(engine->broadcastElapsedSeconds(), 0);
}

TEST_F(CameraEngineTest, PublishedFramesTickTheMonitorOnTheGuiThread) {
  PerformanceMonitor monitor(clock);
  // Setting a monitor makes the engine give the sink a published-frame handler.
  engine->setPerformanceMonitor(&monitor);
  std::function<void()> published;
  {
    std::lock_guard lock(sink->mutex);
    published = sink->published;
  }
  ASSERT_TRUE(published);
  published();
  published();
  published();
  // The ticks are counted only once the events are processed, so three calls over one clock second
  // sample as 3.0 fps.
  QCoreApplication::processEvents();
  clock->advance(1s);
  monitor.sample();
  EXPECT_DOUBLE_EQ(monitor.fps(), 3.0);

  // Once the engine is gone its handler is taken back from the compositor.
  engine.reset();
  std::lock_guard lock(sink->mutex);
  EXPECT_FALSE(sink->published);
}

}  // namespace
}  // namespace vidlark
