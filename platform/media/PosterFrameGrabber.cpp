#include "platform/media/PosterFrameGrabber.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/media/GstHandles.h"
#include "platform/media/LocalMedia.h"
#include "platform/media/StreamingThreads.h"

namespace vidlark::media {
namespace {

struct SampleUnref {
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

void ensureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// A picture that starts later than this past the moment asked for exactly lies too far; it is sought again from
// further back (twice as far each time), this many times at most.
constexpr double kExactLandingTolerance = 0.005;
constexpr int kMaxExactRetries = 3;

// Set from the decoder's streaming thread once it has added all its streams and none was video.
struct DecoderWatch {
  GstElement* chainInput = nullptr;
  std::atomic<bool> noVideo{false};
  // On the file's clock, in nanoseconds: the pictures that end before it are dropped on the way to the sink, and so
  // are the gaps announced before the first picture kept, so that the sink prerolls on the picture showing it; -1:
  // everything passes (also once a picture passed the cut).
  std::atomic<gint64> cutBefore{-1};
};

GstPadProbeReturn dropBeforeCut(GstPad* pad, GstPadProbeInfo* info, gpointer watchPointer) {
  auto& watch = *static_cast<DecoderWatch*>(watchPointer);
  const gint64 cut = watch.cutBefore.load();
  if (cut < 0) {
    return GST_PAD_PROBE_OK;
  }
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) == 0) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    return event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_GAP ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
  }
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  GstEvent* segmentEvent = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
  bool before = false;
  if (segmentEvent != nullptr && GST_BUFFER_PTS_IS_VALID(buffer)) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(segmentEvent, &segment);
    const GstClockTime end =
        GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 1);
    const guint64 endOnFileClock = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, end);
    before = endOnFileClock != GST_CLOCK_TIME_NONE && endOnFileClock <= static_cast<guint64>(cut);
  }
  if (segmentEvent != nullptr) {
    gst_event_unref(segmentEvent);
  }
  if (before) {
    return GST_PAD_PROBE_DROP;
  }
  watch.cutBefore.store(-1);
  return GST_PAD_PROBE_OK;
}

void onNoMorePads(GstElement*, gpointer watchPointer) {
  auto* watch = static_cast<DecoderWatch*>(watchPointer);
  GstPad* sinkPad = gst_element_get_static_pad(watch->chainInput, "sink");
  if (!gst_pad_is_linked(sinkPad)) {
    watch->noVideo = true;
  }
  gst_object_unref(sinkPad);
}

// Links the first video stream of the decoder to the conversion chain and sends every other stream to a sink of
// its own, so that an unlinked sound track cannot stall the decoder.
void onPadAdded(GstElement* decoder, GstPad* pad, gpointer chainInput) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) {
    caps = gst_pad_query_caps(pad, nullptr);
  }
  const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
  const bool isVideo = structure != nullptr && g_str_has_prefix(gst_structure_get_name(structure), "video/");
  if (caps != nullptr) {
    gst_caps_unref(caps);
  }
  auto* input = static_cast<GstElement*>(chainInput);
  GstPad* sinkPad = gst_element_get_static_pad(input, "sink");
  if (isVideo && !gst_pad_is_linked(sinkPad)) {
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    return;
  }
  gst_object_unref(sinkPad);
  GstElement* bin = GST_ELEMENT(gst_element_get_parent(decoder));
  if (bin == nullptr) {
    return;
  }
  GstElement* discard = gst_element_factory_make("fakesink", nullptr);
  if (discard != nullptr) {
    g_object_set(discard, "async", FALSE, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(bin), discard);
    gst_element_sync_state_with_parent(discard);
    GstPad* discardPad = gst_element_get_static_pad(discard, "sink");
    gst_pad_link(pad, discardPad);
    gst_object_unref(discardPad);
  }
  gst_object_unref(bin);
}

using Failure = PosterFrameGrabber::Failure;

// Waits for the pipeline to settle after a state change or a flushing seek; Failure::none when it did. With a
// watch (while the file is being opened) it also gives up as soon as the decoder has no video or has stopped.
Failure waitForPreroll(GstElement* pipeline, std::chrono::milliseconds timeout, const std::atomic<bool>* cancel,
                       const DecoderWatch* watch = nullptr) {
  BusPtr bus(gst_element_get_bus(pipeline));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int stoppedChecks = 0;
  for (;;) {
    if (cancel != nullptr && cancel->load()) {
      return Failure::cancelled;
    }
    if (watch != nullptr) {
      if (watch->noVideo) {
        return Failure::noVideo;
      }
      // Seen twice in a row, so that a thread handing over to the next is not taken for one that stopped.
      stoppedChecks = everyStreamingThreadStopped(pipeline) ? stoppedChecks + 1 : 0;
      if (stoppedChecks >= 2) {
        return Failure::streamingStopped;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return Failure::timedOut;
    }
    // Short slices keep a cancel and the watch prompt.
    const auto slice = std::min<std::chrono::nanoseconds>(deadline - now, std::chrono::milliseconds(50));
    MessagePtr message(gst_bus_timed_pop_filtered(
        bus.get(), static_cast<GstClockTime>(slice.count()),
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
    if (!message) {
      continue;
    }
    switch (GST_MESSAGE_TYPE(message.get())) {
      case GST_MESSAGE_ASYNC_DONE:
        return Failure::none;
      default:
        return Failure::decodingFailed;
    }
  }
}

std::optional<VideoFrame> frameFromSample(SamplePtr sample) {
  GstCaps* caps = gst_sample_get_caps(sample.get());
  GstBuffer* buffer = gst_sample_get_buffer(sample.get());
  GstVideoInfo info;
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA) {
    return std::nullopt;
  }
  GstVideoFrame mapped;
  if (!gst_video_frame_map(&mapped, &info, buffer, GST_MAP_READ)) {
    return std::nullopt;
  }
  // One private copy: the poster outlives the pipeline that made it.
  const int width = GST_VIDEO_FRAME_WIDTH(&mapped);
  const int height = GST_VIDEO_FRAME_HEIGHT(&mapped);
  const int sourceStride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped, 0);
  const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped, 0));
  const int stride = width * 4;
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(stride) * height);
  for (int row = 0; row < height; ++row) {
    std::copy_n(source + static_cast<std::ptrdiff_t>(row) * sourceStride, stride,
                pixels->data() + static_cast<std::ptrdiff_t>(row) * stride);
  }
  gst_video_frame_unmap(&mapped);
  VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = stride;
  frame.data = pixels->data();
  frame.owner = std::move(pixels);
  if (!frame.isValid()) {
    return std::nullopt;
  }
  return frame;
}

std::optional<double> sampleSeconds(GstSample* sample) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstSegment* segment = gst_sample_get_segment(sample);
  if (buffer == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) {
    return std::nullopt;
  }
  GstClockTime position = GST_BUFFER_PTS(buffer);
  if (segment != nullptr) {
    const guint64 streamTime = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, position);
    if (streamTime != GST_CLOCK_TIME_NONE) {
      position = streamTime;
    }
  }
  return static_cast<double>(position) / GST_SECOND;
}

}  // namespace

std::optional<VideoFrame> PosterFrameGrabber::grab(const std::string& path, const TimeRule& chooseTime,
                                                   const Options& options, const std::atomic<bool>* cancel) {
  return attempt(path, chooseTime, options, cancel).frame;
}

PosterFrameGrabber::Result PosterFrameGrabber::attempt(const std::string& path, const TimeRule& chooseTime,
                                                       const Options& options, const std::atomic<bool>* cancel) {
  const auto failed = [](Failure failure) { return Result{std::nullopt, failure}; };
  ensureInitialised();
  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(path.c_str(), &error);
  g_clear_error(&error);
  if (uri == nullptr) {
    return failed(Failure::cannotOpen);
  }
  PipelineOwner owner;
  owner.pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("poster"))));
  GstElement* pipeline = owner.pipeline.get();
  GstElement* decoder = gst_element_factory_make("uridecodebin", nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* flip = gst_element_factory_make("videoflip", nullptr);
  GstElement* convertAgain = gst_element_factory_make("videoconvert", nullptr);
  GstElement* scale = gst_element_factory_make("videoscale", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (decoder == nullptr || convert == nullptr || flip == nullptr || convertAgain == nullptr || scale == nullptr ||
      filter == nullptr || sink == nullptr) {
    g_free(uri);
    for (GstElement* element : {decoder, convert, flip, convertAgain, scale, filter, sink}) {
      if (element != nullptr) {
        gst_object_unref(gst_object_ref_sink(element));
      }
    }
    return failed(Failure::cannotOpen);
  }
  gst_bin_add_many(GST_BIN(pipeline), decoder, convert, flip, convertAgain, scale, filter, sink, nullptr);
  g_object_set(decoder, "uri", uri, nullptr);
  g_free(uri);
  // "auto" follows the stream's image-orientation tag, so rotated recordings come out upright.
  gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
  GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRA,pixel-aspect-ratio=1/1");
  g_object_set(filter, "caps", caps, nullptr);
  gst_caps_unref(caps);
  g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
  if (!gst_element_link_many(convert, flip, convertAgain, scale, filter, sink, nullptr)) {
    return failed(Failure::cannotOpen);
  }
  // Outlives the pipeline's threads: the owner below stops them first.
  auto watch = std::make_unique<DecoderWatch>();
  watch->chainInput = convert;
  g_signal_connect(decoder, "pad-added", G_CALLBACK(onPadAdded), convert);
  g_signal_connect(decoder, "no-more-pads", G_CALLBACK(onNoMorePads), watch.get());
  if (GstPad* chainPad = gst_element_get_static_pad(convert, "sink")) {
    gst_pad_add_probe(chainPad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      dropBeforeCut, watch.get(), nullptr);
    gst_object_unref(chainPad);
  }
  keepDecodingLocal(decoder);  // a refused playlist ends as a decoding failure
  PipelineOwner stopper;       // stops the threads before `watch` goes, should an early return come first
  stopper.pipeline.reset(GST_ELEMENT(gst_object_ref(pipeline)));

  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    return failed(Failure::cannotOpen);
  }
  if (const Failure opening = waitForPreroll(pipeline, options.stepTimeout, cancel, watch.get());
      opening != Failure::none) {
    return failed(opening);
  }

  std::optional<double> duration;
  gint64 nanoseconds = 0;
  if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0) {
    duration = static_cast<double>(nanoseconds) / GST_SECOND;
  }
  // The moment counts from the first picture, as the player's timeline does, wherever the file's own clock starts
  // (MPEG transport and program streams start at their multiplexer's offset).
  double start = 0;
  if (SamplePtr first{gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), 0)}) {
    start = std::max(0.0, sampleSeconds(first.get()).value_or(0.0));
  }
  const double target = start + chooseTime(duration);
  const auto targetTime = static_cast<gint64>(std::llround(target * GST_SECOND));
  const GstClockTime pullTimeout =
      static_cast<GstClockTime>(std::chrono::duration_cast<std::chrono::nanoseconds>(options.stepTimeout).count());

  // First the nearest key frame, which is cheap; the exact picture only when that key frame lies too far off.
  Failure seekFailure = Failure::decodingFailed;
  const auto seekAndPull = [&](GstSeekFlags flags, gint64 at) -> SamplePtr {
    if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | flags),
                                 at)) {
      seekFailure = Failure::decodingFailed;
      return nullptr;
    }
    if (const Failure waited = waitForPreroll(pipeline, options.stepTimeout, cancel); waited != Failure::none) {
      seekFailure = waited;
      return nullptr;
    }
    seekFailure = Failure::decodingFailed;  // prerolled, yet no picture: the stream ended first
    return SamplePtr(gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), pullTimeout));
  };
  SamplePtr sample =
      seekAndPull(static_cast<GstSeekFlags>(GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST), targetTime);
  const auto lies = [](const SamplePtr& picture) {
    return picture ? sampleSeconds(picture.get()) : std::optional<double>();
  };
  if (const auto at = lies(sample);
      !at || *at < target - options.toleranceBefore || *at > target + options.toleranceAfter) {
    sample = seekAndPull(GST_SEEK_FLAG_ACCURATE, targetTime);
    // A demultiplexer that cannot seek exactly (an MPEG program stream lands on the first key frame after the
    // time's byte offset, and near the end on none) is sought from further back, and the pictures before the
    // moment are dropped on the way to the sink.
    double back = 1.0;
    for (int retry = 0; retry < kMaxExactRetries && target > 0; ++retry, back *= 2) {
      const auto landed = lies(sample);
      if (landed && *landed <= target + kExactLandingTolerance) {
        break;
      }
      const double from = std::max(0.0, target - back);
      watch->cutBefore.store(targetTime);
      if (SamplePtr nearer = seekAndPull(GST_SEEK_FLAG_ACCURATE, std::llround(from * GST_SECOND))) {
        sample = std::move(nearer);
      }
      watch->cutBefore.store(-1);
      if (from == 0 || (cancel != nullptr && cancel->load())) {
        break;
      }
    }
  }
  if (cancel != nullptr && cancel->load()) {
    return failed(Failure::cancelled);
  }
  if (!sample) {
    return failed(seekFailure);
  }
  std::optional<VideoFrame> frame = frameFromSample(std::move(sample));
  return frame ? Result{std::move(frame), Failure::none} : failed(Failure::decodingFailed);
}

}  // namespace vidlark::media
