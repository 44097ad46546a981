#include "tests/support/TestClip.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vidlark::test {

void writeTestClip(const std::filesystem::path& path, const TestClip& clip) {
  gst_init(nullptr, nullptr);
  constexpr int kAudioRate = 8000;
  const int frames = static_cast<int>(std::lround(clip.seconds * clip.framesPerSecond));
  const int samplesPerFrame = kAudioRate / clip.framesPerSecond;
  std::string description =
      "videotestsrc pattern=solid-color foreground-color=" + std::to_string(clip.argb) +
      " num-buffers=" + std::to_string(frames) + " ! video/x-raw,width=" + std::to_string(clip.width) +
      ",height=" + std::to_string(clip.height) + ",framerate=" + std::to_string(clip.framesPerSecond) +
      "/1 ! jpegenc ! avimux name=mux ! filesink name=out";
  if (clip.withAudio) {
    description += " audiotestsrc wave=silence samplesperbuffer=" + std::to_string(samplesPerFrame) +
                   " num-buffers=" + std::to_string(frames) +
                   " ! audio/x-raw,format=S16LE,channels=1,rate=" + std::to_string(kAudioRate) + " ! mux.";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  ASSERT_NE(pipeline, nullptr) << (error != nullptr ? error->message : "gst_parse_launch failed");
  g_clear_error(&error);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
  g_object_set(sink, "location", path.c_str(), nullptr);
  gst_object_unref(sink);

  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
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
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  ASSERT_TRUE(finished) << "writing the test clip failed: " << problem;
}

}  // namespace vidlark::test
