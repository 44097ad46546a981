#pragma once

#include <cstdint>
#include <filesystem>

namespace vidlark::test {

// A short Motion-JPEG AVI made with GStreamer's test sources, for tests that play real files.
struct TestClip {
  double seconds = 1.0;
  int width = 64;
  int height = 36;
  int framesPerSecond = 10;
  std::uint32_t argb = 0xff2060c0;  // one solid colour for every picture
  bool withAudio = true;            // a silent mono track, so that the sound path is exercised too
};

// Writes the clip; a failure fails the calling test (ASSERT_NO_FATAL_FAILURE).
void writeTestClip(const std::filesystem::path& path, const TestClip& clip = {});

}  // namespace vidlark::test
