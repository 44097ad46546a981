#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/PosterFrameGrabber.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestClip.h"
#include "tests/support/TimedClip.h"

namespace vidlark::media {
namespace {

using Failure = PosterFrameGrabber::Failure;

class PosterFrameGrabberTest : public test::TempDirTest {
 protected:
  std::string path(const std::string& name) const { return (tempPath() / name).string(); }

  std::string truncated(const std::string& source, std::size_t size, const std::string& name) const {
    return test::writeTruncatedCopy(source, size, path(name)).string();
  }

  static PosterFrameGrabber::Result grab(const std::string& file) {
    PosterFrameGrabber::Options options;
    // Far longer than any of these files needs: a wait that runs into it is the fault.
    options.stepTimeout = std::chrono::seconds(30);
    return PosterFrameGrabber::attempt(
        file, [](std::optional<double>) { return 0.5; }, options);
  }
};

TEST_F(PosterFrameGrabberTest, AFileThatYieldsNoPictureFailsWithoutWaitingOutTheStepLimit) {
  const test::TestClip spec = test::silentPatternMp4(160, 90);
  const std::string whole = path("whole.mp4");
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip(whole, spec));
  const PosterFrameGrabber::Result good = grab(whole);
  ASSERT_TRUE(good.frame.has_value());
  EXPECT_EQ(good.failure, Failure::none);
  EXPECT_EQ(good.frame->width, 160);

  const std::string sound = path("sound.wav");
  ASSERT_EQ(std::system(("gst-launch-1.0 -q audiotestsrc num-buffers=20 ! wavenc ! filesink location=" + sound +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
  const struct {
    std::string file;
    std::vector<Failure> expected;
  } cases[] = {
      // The demuxer's error is sometimes swallowed by the decoder; those attempts must not wait either.
      {truncated(whole, 200, "header.mp4"), {Failure::decodingFailed, Failure::streamingStopped}},
      {truncated(whole, 2000, "early.mp4"), {Failure::decodingFailed, Failure::streamingStopped}},
      {sound, {Failure::noVideo}},
      {path("missing.mp4"), {Failure::decodingFailed, Failure::cannotOpen}},
  };
  for (const auto& c : cases) {
    // The swallowed error comes about one attempt in a few; enough attempts to meet it.
    for (int attempt = 0; attempt < 12; ++attempt) {
      const PosterFrameGrabber::Result result = grab(c.file);
      EXPECT_FALSE(result.frame.has_value()) << c.file;
      ASSERT_NE(std::find(c.expected.begin(), c.expected.end(), result.failure), c.expected.end())
          << c.file << " attempt " << attempt << ": failure " << static_cast<int>(result.failure);
    }
  }
}

// The poster's moment counts from the first picture, as the player's timeline does, also in files whose own clock
// starts later (camcorder and DVD files); asked for exactly, the picture is the one showing that moment, also where
// the demultiplexer seeks past it (DVD files).
TEST_F(PosterFrameGrabberTest, ThePostersMomentCountsFromTheFirstPicture) {
  for (const test::TimedClip& spec : test::everyContainer()) {
    const auto file = test::writeTimedClip(tempPath(), spec);
    ASSERT_FALSE(HasFatalFailure());
    for (const double moment : {1.02, 2.5}) {
      PosterFrameGrabber::Options options;
      options.stepTimeout = std::chrono::seconds(30);
      options.toleranceBefore = 0;  // the exact picture, not a key frame near it
      options.toleranceAfter = 0;
      const auto frame = PosterFrameGrabber::grab(
          file.string(), [&](std::optional<double>) { return moment; }, options);
      ASSERT_TRUE(frame.has_value()) << spec.name << " at " << moment;
      const int grey = frame->data[(frame->height / 2) * frame->stride + (frame->width / 2) * 4 + 1];
      EXPECT_NEAR(test::timeShown(grey), moment, 0.04) << spec.name << " at " << moment;
    }
  }
}

}  // namespace
}  // namespace vidlark::media
