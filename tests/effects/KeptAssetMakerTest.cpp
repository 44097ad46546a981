#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "effects/KeptAssetMaker.h"
#include "effects/VideoEffect.h"
#include "effects/VideoEffectPipeline.h"
#include "platform/gfx/Context.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::movedTo;
using testing::scenePicture;

constexpr double kT = 8.2e8 + 0.25;

// An executor that only collects the jobs: the test runs them when it wants the pieces to be ready.
struct HeldJobs {
  std::vector<KeptAssetMaker::Job> jobs;
  KeptAssetMaker::Executor executor() {
    return [this](KeptAssetMaker::Job job) { jobs.push_back(std::move(job)); };
  }
  void runAll() {
    std::vector<KeptAssetMaker::Job> now;
    now.swap(jobs);
    for (KeptAssetMaker::Job& job : now) {
      job();
    }
  }
};

std::vector<gfx::Pixel> frame(gfx::Context& context, const gfx::Image& image) {
  return context.renderPixels(image, {0, 0, 1280, 720});
}

// The effects that keep a pattern, grain or a drawn layer for many frames.
const VideoEffect kKeepingEffects[] = {VideoEffect::flame,       VideoEffect::snow, VideoEffect::oldTV,
                                       VideoEffect::securityCam, VideoEffect::vhs,  VideoEffect::cableAccess};

TEST(KeptAssetMakerTest, UntilItsPiecesAreMadeAnEffectGivesThePictureAndThenAppears) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  for (VideoEffect effect : kKeepingEffects) {
    SCOPED_TRACE(std::string(rawValue(effect)));
    HeldJobs held;
    EffectState state(2, held.executor());
    // Frame after frame returns at once, without the effect, while nothing has made the pieces.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(applyVideoEffect(effect, picture, kT + i / 30.0, 82.8, state).node(), picture.node());
    }
    ASSERT_FALSE(held.jobs.empty());
    const std::size_t handedOver = held.jobs.size();
    held.runAll();
    EXPECT_LE(handedOver, 3u) << "each piece is handed over once, not once a frame";

    const double t = kT + 3 / 30.0;
    const gfx::Image treated = applyVideoEffect(effect, picture, t, 82.8, state);
    EXPECT_NE(treated.node(), picture.node());
    EXPECT_TRUE(held.jobs.empty());
    EffectState atOnce;
    EXPECT_TRUE(frame(context, treated) == frame(context, applyVideoEffect(effect, picture, t, 82.8, atOnce)));
  }
}

TEST(KeptAssetMakerTest, AReadoutThatTicksShowsTheLastOneUntilTheNextIsMade) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  for (VideoEffect effect : {VideoEffect::securityCam, VideoEffect::cableAccess}) {
    SCOPED_TRACE(std::string(rawValue(effect)));
    HeldJobs held;
    EffectState state(2, held.executor());
    applyVideoEffect(effect, picture, kT, 82.8, state);
    held.runAll();
    const std::vector<gfx::Pixel> before = frame(context, applyVideoEffect(effect, picture, kT, 82.8, state));

    // One second on, the clock reads differently: its new readout is being made, the frame keeps the effect.
    const gfx::Image ticked = applyVideoEffect(effect, picture, kT + 1, 82.8, state);
    EXPECT_NE(ticked.node(), picture.node());
    EXPECT_FALSE(held.jobs.empty());
    EffectState atOnce;
    const std::vector<gfx::Pixel> next = frame(context, applyVideoEffect(effect, picture, kT + 1, 82.8, atOnce));
    EXPECT_FALSE(frame(context, ticked) == next);

    held.runAll();
    EXPECT_TRUE(frame(context, applyVideoEffect(effect, picture, kT + 1, 82.8, state)) == next);
    EXPECT_FALSE(before == next);
  }
}

// The pieces are made on a thread of their own while frames go on; the frames are the picture until the made
// pieces show (run under the thread sanitizer, this shows that the kept pieces are handed over safely).
TEST(KeptAssetMakerTest, PiecesMadeOnAnotherThreadWhileFramesGoOn) {
  gfx::Context context(2);
  // An extent of its own: no other test's pieces are kept for it.
  const gfx::Image picture = movedTo(scenePicture(1280, 726), 0, -3);
  std::vector<std::thread> makers;
  EffectState state(2, [&](KeptAssetMaker::Job job) { makers.emplace_back(std::move(job)); });
  double t = kT;
  for (VideoEffect effect : {VideoEffect::snow, VideoEffect::vhs}) {
    for (int i = 0; i < 4; ++i, t += 1.0 / 30) {
      frame(context, applyVideoEffect(effect, picture, t, 82.8, state));
    }
  }
  for (std::thread& maker : makers) {
    maker.join();
  }
  EXPECT_FALSE(makers.empty());
  EXPECT_NE(applyVideoEffect(VideoEffect::snow, picture, t, 82.8, state).node(), picture.node());
  EXPECT_NE(applyVideoEffect(VideoEffect::vhs, picture, t, 82.8, state).node(), picture.node());
}

}  // namespace
}  // namespace vidlark::effects
