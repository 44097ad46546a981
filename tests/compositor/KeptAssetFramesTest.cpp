#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compositor/CompositorGeometry.h"
#include "compositor/FrameCompositor.h"
#include "shared/FrameBridge.h"
#include "tests/support/TempDir.h"

namespace vidlark {
namespace {

// A camera picture with something in it for an effect to change.
media::VideoFrame cameraFrame() {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(1280 * 720 * 4);
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* p = bytes->data() + (static_cast<std::size_t>(y) * 1280 + x) * 4;
      p[0] = static_cast<std::uint8_t>(x / 5);
      p[1] = static_cast<std::uint8_t>(y / 3);
      p[2] = static_cast<std::uint8_t>((x + y) / 8);
      p[3] = 255;
    }
  }
  media::VideoFrame frame;
  frame.width = 1280;
  frame.height = 720;
  frame.stride = 1280 * 4;
  frame.data = bytes->data();
  frame.owner = bytes;
  return frame;
}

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
    options.keptAssetExecutor = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    Publisher publisher(effect, std::move(options));
    // Every frame is published while the pieces wait: none of them waits for the make.
    for (std::uint64_t i = 1; i <= 3; ++i) {
      EXPECT_TRUE(publisher.render(camera) == plain);
      EXPECT_EQ(publisher.compositor->generation(), i);
    }
    ASSERT_FALSE(jobs.empty());
    for (std::function<void()>& job : jobs) {
      job();
    }
    const std::vector<char> treated = publisher.render(camera);
    EXPECT_FALSE(treated == plain);
    EXPECT_TRUE(treated == Publisher(effect, atOnce()).render(camera));
  }
}

}  // namespace
}  // namespace vidlark
