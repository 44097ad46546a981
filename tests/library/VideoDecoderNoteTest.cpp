#include <gtest/gtest.h>

#include "tests/library/LibraryTestSupport.h"
#include "tests/support/TestClip.h"
#include "tests/support/TimedClip.h"
#include "tests/support/UnavailableDecoder.h"

namespace vidlark::library {
namespace {

using namespace testing;

class VideoDecoderNoteTest : public LibraryFixture {};

// A video whose decoder this computer lacks is added all the same (it plays once the package is installed), and the
// sidebar says so when it is added, naming the format and the package; a missing sound decoder says the video will
// be silent. A video that decodes adds no word.
TEST_F(VideoDecoderNoteTest, AVideoWithoutItsDecoderIsAddedSayingWhatToInstall) {
  controller().load();
  const std::filesystem::path sources = tempPath() / "source";
  std::filesystem::create_directories(sources);
  test::TestClip av1;
  av1.container = test::TestClip::Container::mp4;
  av1.codec = test::TestClip::Codec::av1;
  av1.withAudio = false;
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip(sources / "Talk.mp4", av1));
  const auto camcorder = test::writeTimedClip(sources, test::camcorderClip());
  test::TestClip plain;
  ASSERT_NO_FATAL_FAILURE(test::writeTestClip(sources / "plain.avi", plain));
  ASSERT_FALSE(HasFatalFailure());
  const auto url = [](const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };

  importAndWait({url(sources / "plain.avi")});
  EXPECT_EQ(controller().lastError(), std::nullopt);

  test::UnavailableDecoder noAv1("av1dec");
  test::UnavailableDecoder noAc3("avdec_ac3");
  test::UnavailableDecoder noFixedAc3("avdec_ac3_fixed");
  test::UnavailableDecoder noA52("a52dec");
  importAndWait({url(sources / "Talk.mp4"), url(camcorder)});
  ASSERT_EQ(controller().items().size(), 3u);
  EXPECT_EQ(controller().items()[1].displayName, "Talk");
  EXPECT_EQ(controller().items()[2].displayName, "camcorder");
  EXPECT_EQ(controller().lastError(),
            QStringLiteral("Talk.mp4 was added, but this computer can't play it yet: it has no decoder for AV1 video. "
                           "Install gstreamer1.0-plugins-bad to play it.\n"
                           "camcorder.mts was added, but it will play without sound: this computer has no decoder "
                           "for AC-3 (ATSC A/52) audio. Install gstreamer1.0-libav to hear it."));
}

}  // namespace
}  // namespace vidlark::library
