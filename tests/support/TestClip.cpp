/*
 * Writes small video files for playback tests by building a GStreamer launch line from a TestClip
 * and running it to end of stream, then patching a rotation into the file when one is asked for.
 * Failures are gtest fatal assertions inside void functions, so callers check them with
 * ASSERT_NO_FATAL_FAILURE. rotateTrack runs only after the muxer has finished and closed the file.
 * writeTruncatedCopy makes a cut-off copy of any file.
 */
#include "tests/support/TestClip.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace vidlark::test {

namespace {

// Writes the turn into the track header's display matrix (nine 32-bit fixed-point numbers, big-endian).
void rotateTrack(const std::filesystem::path& path, int degrees) {
  // Reads the whole file, so the patched bytes can be written back in one go.
  std::string movie;
  {
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good());
    movie.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The first occurrence of the four bytes is taken as the track header; the offset points at the
  // box type, not at the box's size field.
  const std::size_t header = movie.find("tkhd");
  ASSERT_NE(header, std::string::npos);
  // After the box type: version/flags, two dates, track id, reserved, duration, 8 reserved, layer, group, volume
  // and reserved, 40 bytes in all (version 0).
  const std::size_t matrix = header + 4 + 40;
  // The matrix is nine 4-byte values, 36 bytes, which must lie inside the file.
  ASSERT_LE(matrix + 36, movie.size());
  // 16.16 fixed point: 0x00010000 is 1.0 and 0xffff0000 is -1.0 in two's complement; w is 1.0 in
  // the 2.30 format of the matrix's last column.
  constexpr std::uint32_t one = 0x00010000;
  constexpr std::uint32_t minusOne = 0xffff0000;
  constexpr std::uint32_t w = 0x40000000;
  std::array<std::uint32_t, 9> values{};
  // Any value other than 90 or 180 gets the 270-degree matrix; writeTestClip only calls this with
  // 90, 180 or 270.
  switch (degrees) {
    case 90:
      values = {0, one, 0, minusOne, 0, 0, 0, 0, w};
      break;
    case 180:
      values = {minusOne, 0, 0, 0, minusOne, 0, 0, 0, w};
      break;
    default:
      values = {0, minusOne, 0, one, 0, 0, 0, 0, w};
      break;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t b = 0; b < 4; ++b) {
      // Big-endian: bits 31 to 24 go first, so minusOne is written as ff ff 00 00.
      movie[matrix + i * 4 + b] = static_cast<char>((values[i] >> (24 - 8 * b)) & 0xff);
    }
  }
  // The rewrite keeps the file's size, since only matrix bytes changed.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(movie.data(), static_cast<std::streamsize>(movie.size()));
  ASSERT_TRUE(out.good());
}

}  // namespace

void writeTestClip(const std::filesystem::path& path, const TestClip& clip) {
  // Initialises GStreamer; later calls do nothing further.
  gst_init(nullptr, nullptr);
  constexpr int kAudioRate = 8000;
  // Rounded to the nearest count: 1.0 s at 10 fps gives 10 pictures, and 0.25 s at 10 fps gives
  // 2.5, which lround makes 3.
  const int frames = static_cast<int>(std::lround(clip.seconds * clip.framesPerSecond));
  // Audio buffers one picture long, for example 8000 / 10 = 800 samples, so with `frames` buffers
  // both streams last the same time.
  const int samplesPerFrame = kAudioRate / clip.framesPerSecond;
  const bool avi = clip.container == TestClip::Container::avi;
  // Clips in other containers must use one of the four quarter turns; the next check then allows
  // AVI no turn at all.
  ASSERT_TRUE(avi || clip.rotationDegrees == 0 || clip.rotationDegrees == 90 || clip.rotationDegrees == 180 ||
              clip.rotationDegrees == 270);
  ASSERT_TRUE(clip.rotationDegrees == 0 || clip.container == TestClip::Container::quickTime ||
              clip.container == TestClip::Container::mp4)
      << "only movie tracks carry a display matrix";
  const bool av1 = clip.codec == TestClip::Codec::av1;
  ASSERT_TRUE(!av1 || clip.container == TestClip::Container::mp4 || clip.container == TestClip::Container::webm)
      << "AV1 goes in MP4 or WebM";
  const std::string encodeMp4 = av1 ? "av1enc cpu-used=8 ! av1parse" : "avenc_mpeg4";
  // Chooses encoder and muxer by container; the AVI muxer is named mux so the audio branch below
  // can link to it as "mux.", and faststart=true makes mp4mux put the index before the media data.
  const std::string encodeAndMux =
      avi ? "jpegenc ! avimux name=mux"
      : clip.container == TestClip::Container::mp4
          ? encodeMp4 + (clip.indexFirst ? " ! mp4mux faststart=true" : " ! mp4mux")
      : clip.container == TestClip::Container::webm
          ? (av1 ? "av1enc cpu-used=8 ! av1parse ! webmmux" : "vp8enc deadline=1 ! webmmux")
          : "jpegenc ! qtmux";
  std::string description =
      "videotestsrc pattern=" + clip.pattern + " foreground-color=" + std::to_string(clip.argb) +
      " num-buffers=" + std::to_string(frames) + " ! video/x-raw,width=" + std::to_string(clip.width) +
      ",height=" + std::to_string(clip.height) + ",framerate=" + std::to_string(clip.framesPerSecond) + "/1 ! " +
      encodeAndMux + " ! filesink name=out";
  // Only AVI gets a sound track; withAudio is ignored for the other containers.
  if (clip.withAudio && avi) {
    description += " audiotestsrc wave=silence samplesperbuffer=" + std::to_string(samplesPerFrame) +
                   " num-buffers=" + std::to_string(frames) +
                   " ! audio/x-raw,format=S16LE,channels=1,rate=" + std::to_string(kAudioRate) + " ! mux.";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  ASSERT_NE(pipeline, nullptr) << (error != nullptr ? error->message : "gst_parse_launch failed");
  g_clear_error(&error);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  // The path is set as a property after parsing, so spaces or quotes in it need no escaping in the
  // launch line.
  g_object_set(sink, "location", path.c_str(), nullptr);
  gst_object_unref(sink);

  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits up to 30 seconds for end of stream or an error; a null message means the time ran out.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool finished = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  std::string problem = message == nullptr ? "timed out" : "error";
  if (message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    gst_message_parse_error(message, &error, nullptr);
    problem = error != nullptr ? error->message : "error";
    g_clear_error(&error);
  }
  if (message != nullptr) {
    gst_message_unref(message);
  }
  gst_object_unref(bus);
  // The pipeline is stopped and released before the assertion, because a failing ASSERT returns
  // from the function at once.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  ASSERT_TRUE(finished) << "writing the test clip failed: " << problem;
  // The matrix is patched only once the muxer has finished, so nothing writes over it afterwards.
  if (clip.rotationDegrees != 0) {
    ASSERT_NO_FATAL_FAILURE(rotateTrack(path, clip.rotationDegrees));
  }
}

std::filesystem::path writeTruncatedCopy(const std::filesystem::path& source, std::size_t size,
                                         const std::filesystem::path& copy) {
  std::ifstream in(source, std::ios::binary);
  // A source that cannot be opened reads as empty and then fails the size check below.
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_GT(bytes.size(), size) << "the clip is shorter than the cut";
  // min stops resize from padding a short source with zero bytes; the copy then equals the whole
  // source.
  bytes.resize(std::min(size, bytes.size()));
  std::ofstream out(copy, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return copy;
}

}  // namespace vidlark::test
