/*
 * Checks that a compositor never holds back a frame while the kept pieces of a newly chosen effect
 * are still being made. Publisher builds a compositor with the chosen effect and every overlay
 * turned off, a constant frame time and no container. It publishes into a shared buffer in its own
 * temporary folder, and render returns the bytes of the published frame file. The test stores the
 * compositor's making jobs instead of running them. Until the jobs run, each frame must equal the
 * frame rendered with no effect. After they run, the frame must match one from a compositor that
 * makes its pieces at once.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compositor/CompositorGeometry.h"
#include "compositor/FrameCompositor.h"
#include "shared/FrameBridge.h"
#include "testing/media/BgraTestFrame.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// A camera picture with something in it for an effect to change.
media::VideoFrame cameraFrame() {
  return media::bgraTestFrame(1280, 720, [](int x, int y) { return std::array{x / 5, y / 3, (x + y) / 8, 255}; });
}

// This reads the whole frame file the compositor published, byte for byte.
std::vector<char> published(const test::TempDir& dir) {
  std::ifstream in(dir / FrameBridge::frameFileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A compositor publishing into a folder of its own, with the effect chosen and nothing else laid over it.
struct Publisher {
  test::TempDir dir;
  std::unique_ptr<FrameCompositor> compositor;

  Publisher(VideoEffect effect, FrameCompositor::Options options) {
    auto suite = std::make_shared<settings::SettingsStore>();
    suite->set(SharedSettingsKey::overlayImageEnabled, false);
    suite->set(SharedSettingsKey::lowerThirdEnabled, false);
    suite->set(SharedSettingsKey::videoEffect, QString::fromUtf8(rawValue(effect).data()));
    options.threads = 2;
    options.suite = suite;
    // A constant clock keeps the output independent of when a frame is rendered, so frames from
    // different publishers can be compared byte for byte.
    options.frameTime = [] { return 8.0e8 + 0.25; };
    options.container = [] { return std::optional<std::filesystem::path>(); };
    compositor = std::make_unique<FrameCompositor>(std::move(options));
    compositor->setFrameBuffer(*FrameBridge::openSharedBuffer(dir.path(), true));
  }
  std::vector<char> render(const media::VideoFrame& frame) {
    compositor->renderFrame(frame);
    return published(dir);
  }
};

// These reference options make kept assets at once, so their frames show the finished effect.
FrameCompositor::Options atOnce() {
  FrameCompositor::Options options;
  options.keptAssetsAtOnce = true;
  return options;
}

TEST(KeptAssetFramesTest, ANewEffectsFramesGoOutWithoutItUntilItsPiecesAreMade) {
  const media::VideoFrame camera = cameraFrame();
  const std::vector<char> plain = Publisher(VideoEffect::none, atOnce()).render(camera);
  for (VideoEffect effect :
       {VideoEffect::flame, VideoEffect::snow, VideoEffect::oldTV, VideoEffect::securityCam, VideoEffect::vhs}) {
    SCOPED_TRACE(std::string(rawValue(effect)));
    std::vector<std::function<void()>> jobs;
    FrameCompositor::Options options;
    // Jobs are only collected here, so the effect's pieces stay unmade until the loop below runs
    // them.
    options.keptAssetExecutor = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    Publisher publisher(effect, std::move(options));
    // Every frame is published while the pieces wait: none of them waits for the make.
    for (std::uint64_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(publisher.render(camera) == plain);
      // The generation counts the frames rendered so far: 1, 2, then 3.
      EXPECT_EQ(publisher.compositor->generation(), i);
    }
    ASSERT_FALSE(jobs.empty());
    for (std::function<void()>& job : jobs) {
      job();
    }
    const std::vector<char> treated = publisher.render(camera);
    EXPECT_FALSE(treated == plain);
    // Once the jobs have run, the frame matches that of a publisher that made its pieces at once.
    EXPECT_TRUE(treated == Publisher(effect, atOnce()).render(camera));
  }
}

}  // namespace
}  // namespace vidlark
