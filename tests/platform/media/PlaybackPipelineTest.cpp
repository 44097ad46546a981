#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/media/PlaybackPipeline.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestClip.h"

namespace vidlark::media {
namespace {

using test::waitUntil;

class PlaybackPipelineTest : public test::TempDirTest {
 protected:
  std::filesystem::path clip(const std::string& name, const test::TestClip& spec = {}) {
    const auto path = tempPath() / name;
    writeTestClip(path, spec);
    return path;
  }
};

TEST_F(PlaybackPipelineTest, PrerollsTheFirstPictureAsBgraWhilePaused) {
  test::TestClip spec;
  spec.argb = 0xff2060c0;
  const auto path = clip("solid.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
  QSignalSpy durations(&pipeline, &PlaybackPipeline::durationChanged);
  auto slot = pipeline.frameSlot();

  ASSERT_TRUE(waitUntil([&] { return slot->sequence() > 0 && settled.count() > 0; }));
  EXPECT_FALSE(pipeline.isPlaying());
  EXPECT_TRUE(pipeline.usesSilentAudio());
  const auto frame = slot->latest();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 64);
  EXPECT_EQ(frame->height, 36);
  EXPECT_GE(frame->stride, 64 * 4);
  const std::uint8_t* pixel = frame->data + 18 * frame->stride + 32 * 4;
  EXPECT_NEAR(pixel[0], 0xc0, 12);  // blue first
  EXPECT_NEAR(pixel[1], 0x60, 12);
  EXPECT_NEAR(pixel[2], 0x20, 12);
  EXPECT_EQ(pixel[3], 0xff);

  ASSERT_GE(durations.count(), 1);
  EXPECT_NEAR(durations.last().at(0).toDouble(), 1.0, 0.05);
  ASSERT_TRUE(pipeline.duration().has_value());
  EXPECT_NEAR(*pipeline.duration(), 1.0, 0.05);
}

TEST_F(PlaybackPipelineTest, PlaysThroughPausesAtTheEndAndDoesNotLoop) {
  test::TestClip spec;
  spec.seconds = 0.5;
  const auto path = clip("short.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  // The default output: with no sound server here it must still play (on the silent fallback).
  PlaybackPipeline pipeline(path, AudioOutput::defaultDevice);
  QSignalSpy ended(&pipeline, &PlaybackPipeline::endOfStream);
  auto slot = pipeline.frameSlot();
  ASSERT_TRUE(waitUntil([&] { return pipeline.hasPrerolled(); }));
  const auto prerollSequence = slot->sequence();

  pipeline.play();
  EXPECT_TRUE(pipeline.isPlaying());
  ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
  EXPECT_FALSE(pipeline.isPlaying());
  EXPECT_GT(slot->sequence(), prerollSequence + 1);  // new pictures came while it played
  EXPECT_FALSE(pipeline.playingPosition().has_value());
  ASSERT_TRUE(pipeline.position().has_value());
  EXPECT_NEAR(*pipeline.position(), 0.5, 0.11);
  EXPECT_TRUE(slot->latest().has_value());  // the last picture stays
}

TEST_F(PlaybackPipelineTest, SeeksExactlyAlsoWhenAskedBeforeThePrerollIsDone) {
  test::TestClip spec;
  spec.seconds = 2.0;
  const auto path = clip("two.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);

  pipeline.seek(1.3);  // still prerolling: runs once the preroll is done
  EXPECT_TRUE(pipeline.isSeeking());
  ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }));
  EXPECT_FALSE(pipeline.isSeeking());
  ASSERT_TRUE(pipeline.position().has_value());
  EXPECT_NEAR(*pipeline.position(), 1.3, 0.001);

  const struct {
    double requested;
    double expected;
  } cases[] = {{0.5, 0.5}, {1.75, 1.75}, {-3, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    const auto before = settled.count();
    pipeline.seek(c.requested);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > before; })) << c.requested;
    ASSERT_TRUE(pipeline.position().has_value());
    EXPECT_NEAR(*pipeline.position(), c.expected, 0.001) << c.requested;
  }
}

TEST_F(PlaybackPipelineTest, VolumeIsLimitedToTheSinkRange) {
  const auto path = clip("volume.avi");
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  const struct {
    double given;
    double applied;
  } cases[] = {{0.4, 0.4},
               {1.0, 1.0},
               {1.7, 1.0},
               {-0.2, 0.0},
               {std::numeric_limits<double>::quiet_NaN(), 0.0},
               {std::numeric_limits<double>::infinity(), 1.0}};
  for (const auto& c : cases) {
    pipeline.setVolume(c.given);
    EXPECT_DOUBLE_EQ(pipeline.appliedVolume(), c.applied) << c.given;
  }
}

TEST_F(PlaybackPipelineTest, AFileThatIsNoVideoFailsAndGivesNoPicture) {
  const auto path = tempPath() / "notes.avi";
  std::ofstream(path) << "this is not a video";
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy failures(&pipeline, &PlaybackPipeline::failed);
  ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; }));
  pipeline.play();
  EXPECT_FALSE(pipeline.isPlaying());
  EXPECT_EQ(pipeline.frameSlot()->sequence(), 0u);
  EXPECT_FALSE(pipeline.frameSlot()->latest().has_value());
}

}  // namespace
}  // namespace vidlark::media
