/*
 * Checks rules every VideoEffect shares through applyVideoEffect. The output extent must equal the
 * input's, and none must return the very same image node. The same input and time must give the
 * same frame, and the listed effects must ignore time. Effects that keep earlier frames in an
 * EffectState must still find them after every other effect has used that same state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/VideoEffect.h"
#include "effects/VideoEffectPipeline.h"
#include "platform/gfx/Context.h"
#include "tests/effects/EffectTestPictures.h"

namespace vidlark::effects {
namespace {

using testing::flatPicture;
using testing::movedTo;
using testing::scenePicture;

constexpr double kT = 8.2e8 + 0.25;

// Every effect in allVideoEffects except none.
std::vector<VideoEffect> everyEffect() {
  std::vector<VideoEffect> effects;
  for (VideoEffect effect : allVideoEffects) {
    if (effect != VideoEffect::none) {
      effects.push_back(effect);
    }
  }
  return effects;
}

std::vector<gfx::Pixel> frame(gfx::Context& context, const gfx::Image& image) {
  return context.renderPixels(image, {0, 0, 1280, 720});
}

TEST(EffectContractTest, EveryEffectKeepsItsInputExtent) {
  // The camera frame, and an aspect-filled 4:3 picture that starts 120 rows below the frame.
  const std::vector<gfx::Image> pictures = {scenePicture(1280, 720), movedTo(scenePicture(1280, 960), 0, -120),
                                            movedTo(scenePicture(300, 200), -17.5, 33)};
  for (VideoEffect effect : everyEffect()) {
    for (const gfx::Image& picture : pictures) {
      EffectState state;
      // Zero, half a second and a large frame time are all tried, with one state carried across
      // the three calls.
      for (double t : {0.0, 0.5, kT}) {
        const gfx::Image result = applyVideoEffect(effect, picture, t, 82.8, state);
        EXPECT_EQ(result.extent(), picture.extent()) << rawValue(effect) << " at t " << t;
      }
    }
  }
}

TEST(EffectContractTest, NoneReturnsThePictureItself) {
  const gfx::Image picture = scenePicture(64, 36);
  EffectState state;
  // Compares nodes, not pixels, so none must hand back the image itself rather than an equal copy.
  EXPECT_EQ(applyVideoEffect(VideoEffect::none, picture, kT, 0, state).node(), picture.node());
}

TEST(EffectContractTest, SameTimeSameFrame) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  for (VideoEffect effect : everyEffect()) {
    // Each render gets its own fresh state so neither sees frames the other kept.
    EffectState first, second;
    const auto a = frame(context, applyVideoEffect(effect, picture, kT, 82.8, first));
    const auto b = frame(context, applyVideoEffect(effect, picture, kT, 82.8, second));
    EXPECT_TRUE(a == b) << rawValue(effect);
  }
}

TEST(EffectContractTest, EffectsWithoutTimeIgnoreIt) {
  gfx::Context context(2);
  const gfx::Image picture = scenePicture(1280, 720);
  for (VideoEffect effect :
       {VideoEffect::thermal, VideoEffect::anaglyph3D, VideoEffect::nightOps, VideoEffect::xray, VideoEffect::noir}) {
    EffectState state;
    const auto a = frame(context, applyVideoEffect(effect, picture, 0.5, 0, state));
    // Reuses one state while changing both the time and the fourth argument. The listed effects
    // must still give an identical frame.
    const auto b = frame(context, applyVideoEffect(effect, picture, kT + 1234.5, 118.8, state));
    EXPECT_TRUE(a == b) << rawValue(effect);
  }
}

TEST(EffectContractTest, EffectsThatKeepFramesFindThemAgainAfterOtherEffectsRan) {
  gfx::Context context(2);
  const gfx::Image earlier = flatPicture(1280, 720, 0.9f, 0.1f, 0.1f);
  const gfx::Image picture = scenePicture(1280, 720);
  for (VideoEffect effect : {VideoEffect::drunkMode, VideoEffect::dreamSequence}) {
    EffectState used, fresh;
    // The used state first sees a flat red picture 100 s before kT.
    applyVideoEffect(effect, earlier, kT - 100, 82.8, used);
    // Every other effect runs in between, among them the other one that keeps frames.
    for (VideoEffect other : everyEffect()) {
      if (other != effect) {
        applyVideoEffect(other, picture, kT - 50, 82.8, used);
      }
    }
    const auto again = frame(context, applyVideoEffect(effect, picture, kT, 82.8, used));
    const auto first = frame(context, applyVideoEffect(effect, picture, kT, 82.8, fresh));
    // A fresh state has nothing kept, so the reused state, still holding the red frame, must give
    // a different frame for the same picture and time.
    EXPECT_FALSE(again == first) << rawValue(effect) << " selected again lays what it kept the time before";
  }
}

}  // namespace
}  // namespace vidlark::effects
