#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vidlark::test {

// A clip written by ffmpeg, as cameras, phones and downloads have them (MPEG streams that start at their
// multiplexer's offset, B-frames, an edit list), whose every picture tells its own time: a flat grey that rises
// with the time since the first picture (timeShown). 64 x 36, 25 pictures a second, silent stereo sound.
struct TimedClip {
  std::string name;                     // the file name to write, whose extension ffmpeg's muxer follows
  std::vector<std::string> outputArgs;  // the codecs and the container, as ffmpeg takes them
  double seconds = 3.0;
};

// The grey level (0-255) of a decoded BGRA picture: 69.2 more for every second, from -1.2 at the first picture (as
// measured through ffmpeg's encoders and GStreamer's decoders and conversion, within a grey level everywhere).
inline constexpr double kGreyPerSecond = 69.2;
inline constexpr double kGreyAtTheStart = -1.2;

// The kinds people bring: camcorder (AVCHD in 192-byte packets, H.264 and AC-3), DVD-style MPEG-2 program stream,
// MP4 with B-frames, Matroska, WebM with VP9 and Opus, AVI with MPEG-4 video.
std::vector<TimedClip> everyContainer();
TimedClip camcorderClip();
TimedClip programStreamClip();

// Writes the clip into `folder` and returns its path; a failure is a fatal failure of the calling test.
std::filesystem::path writeTimedClip(const std::filesystem::path& folder, const TimedClip& clip);

// The time a picture of such a clip shows, from the grey level at its centre.
inline double timeShown(int grey) {
  return (grey - kGreyAtTheStart) / kGreyPerSecond;
}

}  // namespace vidlark::test
