/*
 * Opens a video in a throwaway playbin whose decoders are kept to the file itself and whose output
 * goes to discarding sinks, then drains its bus in short timed slices and gathers each
 * missing-decoder message. The loop ends when the pipeline settles, errors or reaches the end, or
 * when the deadline passes or `cancel` is set. From the moment the pipeline is built,
 * PipelineOwner drops it to NULL on every return. The list holds at most one entry per format.
 */
#include "platform/media/DecoderCheck.h"

#include <gst/gst.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/media/GstHandles.h"
#include "platform/media/LocalMedia.h"

namespace vidlark::media {
namespace {

// A fakesink with sync off, so prerolling never waits on the clock.
GstElement* discardingSink() {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (sink != nullptr) {
    g_object_set(sink, "sync", FALSE, nullptr);
  }
  return sink;
}

}  // namespace

std::vector<MissingDecoder> findMissingDecoders(const std::filesystem::path& file, const std::atomic<bool>* cancel,
                                                std::chrono::milliseconds timeout) {
  static std::once_flag once;
  // call_once makes concurrent first calls from several worker threads initialise GStreamer only
  // once.
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
  std::vector<MissingDecoder> missing;
  gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (uri == nullptr || playbin == nullptr) {
    g_free(uri);
    if (playbin != nullptr) {
      // Sinking and then unreffing releases the floating reference of a playbin that is never
      // used.
      gst_object_unref(gst_object_ref_sink(playbin));
    }
    return missing;
  }
  // The owner holds the sunk reference, so each later return stops the pipeline before freeing it.
  PipelineOwner owner{ElementPtr(GST_ELEMENT(gst_object_ref_sink(playbin)))};
  // The same choice of decoders as the player's (playbin all the way to raw pictures and sound), with sinks that
  // take anything.
  g_object_set(playbin, "uri", uri, "video-sink", discardingSink(), "audio-sink", discardingSink(), nullptr);
  g_free(uri);
  keepDecodingLocal(playbin);
  // A pipeline that cannot even begin to preroll has nothing to report.
  if (gst_element_set_state(playbin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    return missing;
  }
  BusPtr bus(gst_element_get_bus(playbin));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // On timeout or cancel, the loop ends with whatever the list holds by then.
    if (left <= std::chrono::nanoseconds::zero() || (cancel != nullptr && cancel->load())) {
      return missing;
    }
    // Short slices keep a cancel prompt.
    const auto slice = std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(50));
    // The slice is in nanoseconds, the unit GstClockTime uses; a null message only means the slice
    // ran out.
    MessagePtr message(
        gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(slice.count()),
                                   static_cast<GstMessageType>(GST_MESSAGE_ELEMENT | GST_MESSAGE_ASYNC_DONE |
                                                               GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
    if (!message) {
      continue;
    }
    // ASYNC_DONE, ERROR and EOS are the only other types the filter lets through.
    if (GST_MESSAGE_TYPE(message.get()) != GST_MESSAGE_ELEMENT) {
      return missing;  // settled or failed: every missing piece was named before
    }
    // Element messages other than missing-plugin ones give nothing, and a second message for a
    // format already listed is dropped.
    if (auto decoder = missingDecoderFrom(message.get())) {
      addMissingDecoder(missing, std::move(*decoder));
    }
  }
}

}  // namespace vidlark::media
