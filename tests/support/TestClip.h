#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vidlark::test {

// A short clip made with GStreamer's test sources, for tests that play real files: Motion-JPEG in AVI by default.
struct TestClip {
  enum class Container {
    avi,        // Motion-JPEG, with a silent mono track when withAudio is set
    quickTime,  // Motion-JPEG in a .mov, no sound
    mp4,        // MPEG-4 video, no sound
    webm,       // VP8, no sound
  };
  // The container's usual video codec (above), or AV1 instead (mp4 and webm only).
  enum class Codec { usual, av1 };

  double seconds = 1.0;
  int width = 64;
  int height = 36;
  int framesPerSecond = 10;
  std::uint32_t argb = 0xff2060c0;      // one solid colour for every picture
  std::string pattern = "solid-color";  // videotestsrc's pattern; "smpte" shows where up and left are
  bool withAudio = true;                // a silent mono track, so that the sound path is exercised too
  Container container = Container::avi;
  Codec codec = Codec::usual;
  // mp4 only: the index in front ("fast start", the default) or at the end, as cameras and phones write it.
  bool indexFirst = true;
  // A quarter, half or three-quarter turn clockwise in the track's display matrix, as phones record upright
  // video (quickTime and mp4 only).
  int rotationDegrees = 0;
};

// A silent three-second MPEG-4 clip of videotestsrc's "smpte" pattern, the kind the cut-off file tests start from.
inline TestClip silentPatternMp4(int width, int height) {
  TestClip clip;
  clip.seconds = 3.0;
  clip.width = width;
  clip.height = height;
  clip.pattern = "smpte";
  clip.withAudio = false;
  clip.container = TestClip::Container::mp4;
  return clip;
}

// Writes the clip; a failure fails the calling test (ASSERT_NO_FATAL_FAILURE).
void writeTestClip(const std::filesystem::path& path, const TestClip& clip = {});

// Writes the first `size` bytes of `source` to `copy`, as a file cut off in the middle of its transfer, and returns
// `copy`; a source not longer than the cut fails the calling test.
std::filesystem::path writeTruncatedCopy(const std::filesystem::path& source, std::size_t size,
                                         const std::filesystem::path& copy);

}  // namespace vidlark::test
