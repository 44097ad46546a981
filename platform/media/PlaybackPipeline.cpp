#include "platform/media/PlaybackPipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QPointer>

#include "platform/media/LocalMedia.h"
#include "platform/media/StreamingThreads.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vidlark::media {
namespace {

constexpr double kNanosecondsPerSecond = 1e9;
// playbin's "flags": subtitles are never drawn into the pictures (the compositor gets the plain video).
constexpr guint kPlayFlagText = 1u << 2;
// A seek whose first picture starts later than this past the time asked for landed too far.
constexpr double kSeekLandingTolerance = 0.005;
// How often a seek that landed too far is asked again, each time from twice as far back, and how often one that
// found no picture at all is (that is also where a seek past the last picture ends).
constexpr int kMaxSeekRetries = 3;
constexpr int kMaxRetriesWithoutPicture = 2;

gint64 nanosecondsFrom(double seconds) {
  return static_cast<gint64>(std::llround(seconds * kNanosecondsPerSecond));
}

struct MessageRef {
  explicit MessageRef(GstMessage* message) : message(gst_message_ref(message)) {}
  ~MessageRef() { gst_message_unref(message); }
  MessageRef(const MessageRef&) = delete;
  MessageRef& operator=(const MessageRef&) = delete;
  GstMessage* message;
};

// Keeps a decoded picture mapped for as long as any VideoFrame made from it lives. It holds the buffer and the
// caps, never the sample: the sink reuses its sample for the next picture and may change it only while nobody
// else holds it.
struct MappedBuffer {
  GstBuffer* buffer = nullptr;
  GstCaps* caps = nullptr;
  GstVideoFrame frame{};
  bool mapped = false;
  ~MappedBuffer() {
    if (mapped) {
      gst_video_frame_unmap(&frame);
    }
    if (buffer != nullptr) {
      gst_buffer_unref(buffer);
    }
    if (caps != nullptr) {
      gst_caps_unref(caps);
    }
  }
};

std::optional<VideoFrame> frameFromSample(GstSample* sample) {
  auto holder = std::make_shared<MappedBuffer>();
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  holder->caps = caps != nullptr ? gst_caps_ref(caps) : nullptr;
  holder->buffer = buffer != nullptr ? gst_buffer_ref(buffer) : nullptr;
  gst_sample_unref(sample);  // the sample goes back to the sink at once
  GstVideoInfo info;
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps) ||
      GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA) {
    return std::nullopt;
  }
  if (!gst_video_frame_map(&holder->frame, &info, buffer, GST_MAP_READ)) {
    return std::nullopt;
  }
  holder->mapped = true;
  VideoFrame frame;
  frame.width = GST_VIDEO_FRAME_WIDTH(&holder->frame);
  frame.height = GST_VIDEO_FRAME_HEIGHT(&holder->frame);
  frame.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&holder->frame, 0);
  frame.data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&holder->frame, 0));
  frame.owner = std::move(holder);
  if (!frame.isValid()) {
    return std::nullopt;
  }
  return frame;
}

GstFlowReturn publishSample(PlaybackFrameSlot& slot, GstSample* sample) {
  if (sample == nullptr) {
    return GST_FLOW_OK;
  }
  if (auto frame = frameFromSample(sample)) {
    slot.publish(std::move(*frame));
  }
  return GST_FLOW_OK;
}

}  // namespace

struct PlaybackPipeline::SinkWatch {
  explicit SinkWatch(PlaybackFrameSlot& pictures) : slot(pictures) {}
  PlaybackFrameSlot& slot;
  // Where the picture the video sink prerolled last lies on the file's clock, in nanoseconds; -1: none since the
  // latest seek.
  std::atomic<gint64> prerolledAt{-1};
  // On the file's clock: a segment that starts earlier is made to start here, so that the sinks drop what comes
  // before it; -1: segments pass as they are.
  std::atomic<gint64> cutBefore{-1};
  // From a seek until its first picture reaches the video sink: gaps are held back then, so that the sink settles
  // on that picture. (A program stream's demultiplexer announces a gap in the video while it looks for the next
  // key frame, and a sink settles on a gap as on a picture, showing nothing new.)
  std::atomic<bool> awaitingPicture{false};
  // The video sink's cut in its buffers' own times, once its segment was moved (streaming thread only).
  guint64 videoCutAt = GST_CLOCK_TIME_NONE;
  // From a seek until the video sink prerolls a picture or reaches the end; then `landed` is called, from the
  // streaming thread, with the picture's time on the file's clock (-1: the end came first).
  std::atomic<bool> awaitingLanding{false};
  std::function<void(gint64 at)> landed;
};

namespace {

using SinkWatch = PlaybackPipeline::SinkWatch;

// The time of the sample's picture on the file's own clock (the stream time), in nanoseconds, also for a picture
// that starts before its segment and is shown because it lasts into it; -1 when unknown.
gint64 streamTimeOf(GstSample* sample) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  const GstSegment* segment = gst_sample_get_segment(sample);
  if (buffer == nullptr || segment == nullptr || !GST_BUFFER_PTS_IS_VALID(buffer)) {
    return -1;
  }
  guint64 streamTime = 0;
  const gint sign = gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &streamTime);
  return sign > 0 ? static_cast<gint64>(streamTime) : sign < 0 ? 0 : -1;
}

GstFlowReturn onNewPreroll(GstAppSink* sink, gpointer watchPointer) {
  auto* watch = static_cast<SinkWatch*>(watchPointer);
  GstSample* sample = gst_app_sink_pull_preroll(sink);
  if (sample != nullptr) {
    const gint64 at = streamTimeOf(sample);
    watch->prerolledAt.store(at);
    if (watch->awaitingLanding.exchange(false)) {
      watch->landed(at);
    }
  }
  return publishSample(watch->slot, sample);
}

GstFlowReturn onNewSample(GstAppSink* sink, gpointer watchPointer) {
  return publishSample(static_cast<SinkWatch*>(watchPointer)->slot, gst_app_sink_pull_sample(sink));
}

// Moves the start of a segment up to the watch's cut, so that a sink drops the pictures and the sound before it and
// prerolls on the picture at the cut; running time 0 lies at the cut for every sink alike. Returns where the cut
// lies in the segment's own times, or nothing when the segment was left as it was.
std::optional<guint64> cutSegment(GstPadProbeInfo* info, const SinkWatch& watch) {
  const gint64 cut = watch.cutBefore.load();
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (cut < 0) {
    return std::nullopt;
  }
  const GstSegment* segment = nullptr;
  gst_event_parse_segment(event, &segment);
  if (segment->format != GST_FORMAT_TIME || segment->rate <= 0 || !GST_CLOCK_TIME_IS_VALID(segment->time)) {
    return std::nullopt;
  }
  const guint64 cutAt = gst_segment_position_from_stream_time(segment, GST_FORMAT_TIME, static_cast<guint64>(cut));
  if (cutAt == GST_CLOCK_TIME_NONE || cutAt <= segment->start ||
      (GST_CLOCK_TIME_IS_VALID(segment->stop) && cutAt >= segment->stop)) {
    return std::nullopt;
  }
  GstSegment moved;
  gst_segment_copy_into(segment, &moved);
  moved.time += cutAt - moved.start;
  moved.start = cutAt;
  moved.position = std::max<guint64>(moved.position, cutAt);
  GstEvent* replacement = gst_event_new_segment(&moved);
  gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
  gst_event_unref(event);
  GST_PAD_PROBE_INFO_DATA(info) = replacement;
  return cutAt;
}

GstPadProbeReturn watchSound(GstPad*, GstPadProbeInfo* info, gpointer watchPointer) {
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
    cutSegment(info, *static_cast<SinkWatch*>(watchPointer));
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn watchPictures(GstPad*, GstPadProbeInfo* info, gpointer watchPointer) {
  auto& watch = *static_cast<SinkWatch*>(watchPointer);
  if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
    // The first picture the sink keeps (one that ends after the cut) ends the wait.
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const bool kept =
        watch.videoCutAt == GST_CLOCK_TIME_NONE || !GST_BUFFER_PTS_IS_VALID(buffer) ||
        GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 1) >
            watch.videoCutAt;
    if (kept) {
      watch.awaitingPicture.store(false);
    }
    return GST_PAD_PROBE_OK;
  }
  GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
  if (event == nullptr) {
    return GST_PAD_PROBE_OK;
  }
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_STOP:
      watch.videoCutAt = GST_CLOCK_TIME_NONE;
      break;
    case GST_EVENT_SEGMENT:
      if (const auto cutAt = cutSegment(info, watch)) {
        watch.videoCutAt = *cutAt;
      }
      break;
    case GST_EVENT_GAP:
      if (watch.awaitingPicture.load()) {
        return GST_PAD_PROBE_DROP;
      }
      break;
    case GST_EVENT_EOS:
      if (watch.awaitingLanding.exchange(false)) {
        watch.landed(-1);
      }
      break;
    default:
      break;
  }
  return GST_PAD_PROBE_OK;
}

void watchStream(GstElement* sink, SinkWatch& watch, bool pictures) {
  GstPad* input = gst_element_get_static_pad(sink, "sink");
  if (input == nullptr) {
    return;
  }
  if (pictures) {
    gst_pad_add_probe(input,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                   GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_BUFFER),
                      watchPictures, &watch, nullptr);
  } else {
    gst_pad_add_probe(input, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, watchSound, &watch, nullptr);
  }
  gst_object_unref(input);
}

GstElement* makeAppSink(SinkWatch& watch) {
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (sink == nullptr) {
    return nullptr;
  }
  GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
  // sync: pictures arrive when they are due, so the slot always holds the picture for the present moment.
  g_object_set(sink, "caps", caps, "sync", TRUE, "max-buffers", 1u, "drop", TRUE, "enable-last-sample", FALSE,
               "emit-signals", FALSE, nullptr);
  gst_caps_unref(caps);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = onNewPreroll;
  callbacks.new_sample = onNewSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &watch, nullptr);
  return sink;
}

// The pictures turned upright first, by the stream's image-orientation tag (phones record turned video and say so
// in the file), as the poster is; then converted to BGRA for the slot.
GstElement* makeVideoSink(SinkWatch& watch) {
  GstElement* flip = gst_element_factory_make("videoflip", nullptr);
  GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* sink = makeAppSink(watch);
  GstElement* bin = gst_bin_new("video-output");
  if (flip == nullptr || convert == nullptr || sink == nullptr) {
    for (GstElement* element : {flip, convert, sink, bin}) {
      if (element != nullptr) {
        gst_object_unref(gst_object_ref_sink(element));
      }
    }
    return nullptr;
  }
  gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
  gst_bin_add_many(GST_BIN(bin), flip, convert, sink, nullptr);
  if (!gst_element_link_many(flip, convert, sink, nullptr)) {
    gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  GstPad* input = gst_element_get_static_pad(flip, "sink");
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", input));
  gst_object_unref(input);
  watchStream(bin, watch, true);
  return bin;
}

// The reason a GStreamer error gives, in the player's terms.
PlaybackFailure failureFor(const GError* error) {
  if (error == nullptr) {
    return PlaybackFailure::undecodable;
  }
  if ((error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
      (error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND)) {
    return PlaybackFailure::missingDecoder;
  }
  if (error->domain == GST_STREAM_ERROR) {
    switch (error->code) {
      case GST_STREAM_ERROR_TYPE_NOT_FOUND:
      case GST_STREAM_ERROR_WRONG_TYPE:
        return PlaybackFailure::unrecognised;
      case GST_STREAM_ERROR_DECODE:
      case GST_STREAM_ERROR_DEMUX:
      case GST_STREAM_ERROR_FORMAT:
      case GST_STREAM_ERROR_FAILED:
        return PlaybackFailure::damaged;
      default:
        return PlaybackFailure::undecodable;
    }
  }
  if (error->domain == GST_RESOURCE_ERROR) {
    return PlaybackFailure::unreadable;
  }
  return PlaybackFailure::undecodable;
}

// A sink that swallows the sound at the pace of the clock, so that playback timing does not change.
GstElement* makeSilentSink() {
  GstElement* sink = gst_element_factory_make("fakesink", "silent-audio");
  if (sink != nullptr) {
    g_object_set(sink, "sync", TRUE, nullptr);
  }
  return sink;
}

// The default output when one can be opened now, else nothing.
GstElement* makeDefaultAudioSink() {
  GstElement* sink = gst_element_factory_make("autoaudiosink", "audio-output");
  if (sink == nullptr) {
    return nullptr;
  }
  gst_object_ref_sink(sink);
  const bool opened = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
  gst_element_set_state(sink, GST_STATE_NULL);
  if (!opened) {
    gst_object_unref(sink);
    return nullptr;
  }
  return sink;  // the caller's reference (playbin takes its own)
}

std::optional<double> secondsFrom(bool ok, gint64 nanoseconds) {
  if (!ok || nanoseconds < 0) {
    return std::nullopt;
  }
  return static_cast<double>(nanoseconds) / kNanosecondsPerSecond;
}

}  // namespace

PlaybackPipeline::PlaybackPipeline(const std::filesystem::path& file, AudioOutput audio, QObject* parent)
    : QObject(parent), sinkWatch_(std::make_unique<SinkWatch>(*slot_)) {
  gst_init(nullptr, nullptr);
  // Where a seek landed is judged on this thread, under the seek it belongs to.
  sinkWatch_->landed = [this](gint64 at) {
    const std::uint64_t generation = seekGeneration_.load();
    QMetaObject::invokeMethod(
        this, [this, at, generation] { handleLanding(at, generation); }, Qt::QueuedConnection);
  };
  playbin_ = gst_element_factory_make("playbin", nullptr);
  GstElement* videoSink = makeVideoSink(*sinkWatch_);
  if (playbin_ == nullptr || videoSink == nullptr) {
    for (GstElement* element : {playbin_, videoSink}) {
      if (element != nullptr) {
        gst_object_unref(gst_object_ref_sink(element));
      }
    }
    playbin_ = nullptr;
    logger_.error("GStreamer's playbin or appsink is not installed");
    // Reported as a step of its own, once the owner had the chance to connect; without a playbin every control
    // does nothing.
    QMetaObject::invokeMethod(
        this, [this] { fail(PlaybackFailure::unavailable); }, Qt::QueuedConnection);
    return;
  }
  gst_object_ref_sink(playbin_);

  GstElement* audioSink = nullptr;
  if (audio == AudioOutput::defaultDevice) {
    audioSink = makeDefaultAudioSink();
    if (audioSink == nullptr) {
      logger_.notice("no sound output can be opened; the video plays silently");
    }
  }
  if (audioSink == nullptr) {
    audioSink = static_cast<GstElement*>(gst_object_ref_sink(makeSilentSink()));
    silentAudio_ = true;
  }
  if (audioSink != nullptr) {
    watchStream(audioSink, *sinkWatch_, false);
  }

  GError* error = nullptr;
  gchar* uri = gst_filename_to_uri(file.c_str(), &error);
  if (uri == nullptr) {
    logger_.error(std::string("cannot make a URI for the video: ") + (error != nullptr ? error->message : "?"));
    g_clear_error(&error);
  }
  guint flags = 0;
  g_object_get(playbin_, "flags", &flags, nullptr);
  g_object_set(playbin_, "uri", uri != nullptr ? uri : "", "video-sink", videoSink, "audio-sink", audioSink, "flags",
               flags & ~kPlayFlagText, nullptr);
  g_free(uri);
  if (audioSink != nullptr) {
    gst_object_unref(audioSink);
  }

  // Every message is handled on the owner's thread; nothing is left queued on the bus.
  GstBus* bus = gst_element_get_bus(playbin_);
  gst_bus_set_sync_handler(
      bus,
      [](GstBus*, GstMessage* message, gpointer self) -> GstBusSyncReply {
        switch (GST_MESSAGE_TYPE(message)) {
          case GST_MESSAGE_ELEMENT:
            if (!gst_is_missing_plugin_message(message)) {
              break;
            }
            [[fallthrough]];
          case GST_MESSAGE_EOS:
          case GST_MESSAGE_ERROR:
          case GST_MESSAGE_WARNING:
          case GST_MESSAGE_ASYNC_DONE:
          case GST_MESSAGE_DURATION_CHANGED: {
            auto* pipeline = static_cast<PlaybackPipeline*>(self);
            auto ref = std::make_shared<MessageRef>(message);
            const std::uint64_t generation = pipeline->seekGeneration_.load();
            QMetaObject::invokeMethod(
                pipeline, [pipeline, ref, generation] { pipeline->handleMessage(ref->message, generation); },
                Qt::QueuedConnection);
            break;
          }
          default:
            break;
        }
        return GST_BUS_DROP;
      },
      this, nullptr);
  gst_object_unref(bus);
  keepDecodingLocal(playbin_, &refusedRemote_);

  prerollWatch_.setInterval(kPrerollWatchIntervalMs);
  connect(&prerollWatch_, &QTimer::timeout, this, &PlaybackPipeline::watchPreroll);
  prerollClock_.start();
  prerollWatch_.start();
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    logger_.error("the video cannot be opened");
  }
}

PlaybackPipeline::~PlaybackPipeline() {
  if (playbin_ == nullptr) {
    return;
  }
  // Stopping joins GStreamer's threads, so no callback or bus message can race the teardown below; messages
  // already posted to this object die with it.
  gst_element_set_state(playbin_, GST_STATE_NULL);
  GstBus* bus = gst_element_get_bus(playbin_);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(playbin_);
}

void PlaybackPipeline::play() {
  if (playbin_ == nullptr || failed_) {
    return;
  }
  playing_ = true;
  gst_element_set_state(playbin_, GST_STATE_PLAYING);
}

void PlaybackPipeline::pause() {
  if (playbin_ == nullptr || failed_) {
    return;
  }
  playing_ = false;
  gst_element_set_state(playbin_, GST_STATE_PAUSED);
}

void PlaybackPipeline::seek(double seconds) {
  if (playbin_ == nullptr || failed_) {
    return;
  }
  if (!std::isfinite(seconds) || seconds < 0) {
    seconds = 0;
  }
  if (!prerolled_) {
    pendingSeek_ = seconds;
    return;
  }
  startSeek(seconds + startOffset_);
}

void PlaybackPipeline::startSeek(double fileSeconds, std::optional<double> cutBefore) {
  if (!cutBefore) {
    seekTarget_ = fileSeconds;
    seekRetries_ = 0;
  }
  ++seekGeneration_;
  sinkWatch_->cutBefore.store(cutBefore ? nanosecondsFrom(*cutBefore) : -1);
  sinkWatch_->awaitingPicture.store(true);
  sinkWatch_->awaitingLanding.store(true);
  if (gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                              static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              nanosecondsFrom(fileSeconds))) {
    seeking_ = true;
  } else {
    logger_.error("the video player refused a seek");
  }
}

void PlaybackPipeline::handleLanding(gint64 landed, std::uint64_t seekGeneration) {
  if (playbin_ == nullptr || failed_ || seekGeneration != seekGeneration_.load() || !seekTarget_ ||
      seekRetries_ >= kMaxSeekRetries) {
    return;
  }
  const double target = *seekTarget_;
  double back = 0;
  if (landed >= 0) {
    const double overshoot = static_cast<double>(landed) / kNanosecondsPerSecond - target;
    if (overshoot <= kSeekLandingTolerance) {
      return;
    }
    back = overshoot + 1.0;  // the key frame before the time lies at most a group of pictures further back
  } else {
    // The demultiplexer found no key frame before the end; a file of sound alone has none to find.
    gint videoStreams = 0;
    g_object_get(playbin_, "n-video", &videoStreams, nullptr);
    if (videoStreams == 0 || seekRetries_ >= kMaxRetriesWithoutPicture) {
      return;
    }
    back = 1.0;
  }
  ++seekRetries_;
  back *= static_cast<double>(1 << (seekRetries_ - 1));
  const double from = std::max(0.0, target - back);
  logger_.notice("a seek to " + std::to_string(target) + " s landed " +
                 (landed >= 0 ? std::to_string(static_cast<double>(landed) / kNanosecondsPerSecond) + " s"
                              : std::string("on no picture")) +
                 "; seeking from " + std::to_string(from) + " s");
  startSeek(from, target);
}

void PlaybackPipeline::setVolume(double fraction) {
  if (playbin_ == nullptr) {
    return;
  }
  const double applied = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  g_object_set(playbin_, "volume", applied, nullptr);
}

double PlaybackPipeline::appliedVolume() const {
  if (playbin_ == nullptr) {
    return 0;
  }
  gdouble volume = 0;
  g_object_get(playbin_, "volume", &volume, nullptr);
  return volume;
}

std::optional<double> PlaybackPipeline::playingPosition() const {
  if (!playing_ || isSeeking() || !prerolled_) {
    return std::nullopt;
  }
  return position();
}

std::optional<double> PlaybackPipeline::position() const {
  if (playbin_ == nullptr) {
    return std::nullopt;
  }
  gint64 nanoseconds = -1;
  const bool ok = gst_element_query_position(playbin_, GST_FORMAT_TIME, &nanoseconds);
  const auto onFileClock = secondsFrom(ok, nanoseconds);
  if (!onFileClock) {
    return std::nullopt;
  }
  return std::max(0.0, *onFileClock - startOffset_);
}

std::optional<double> PlaybackPipeline::duration() const {
  if (playbin_ == nullptr) {
    return std::nullopt;
  }
  gint64 nanoseconds = -1;
  const bool ok = gst_element_query_duration(playbin_, GST_FORMAT_TIME, &nanoseconds);
  return secondsFrom(ok, nanoseconds);
}

void PlaybackPipeline::handleMessage(GstMessage* message, std::uint64_t seekGeneration) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ASYNC_DONE:
      handleSettled(seekGeneration);
      break;
    case GST_MESSAGE_ELEMENT:
      if (auto decoder = missingDecoderFrom(message)) {
        logger_.error("no decoder is installed for " + decoder->format + " (GStreamer: " + decoder->description + ")");
        addMissingDecoder(missingDecoders_, std::move(*decoder));
      }
      break;
    case GST_MESSAGE_DURATION_CHANGED:
      reportDuration();
      break;
    case GST_MESSAGE_EOS:
      // Like a player told to pause at the end: hold the last picture, report, never loop. An end reached before
      // the latest seek (a rewind just as the video ended) is over already.
      if (playbin_ != nullptr && !failed_ && seekGeneration == seekGeneration_.load()) {
        playing_ = false;
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
        emit endOfStream();
      }
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      const QString text = QString::fromUtf8(error != nullptr ? error->message : "unknown error");
      logger_.error("the video cannot be played: " + text.toStdString() +
                    (debug != nullptr ? std::string(" (") + debug + ")" : std::string()));
      const PlaybackFailure failure = failureFor(error);
      g_clear_error(&error);
      g_free(debug);
      // A refused playlist ends in the decoder's "missing plug-in" error; the refusal is the reason.
      fail(refusedRemote_.load() ? PlaybackFailure::refersElsewhere : failure, text);
      break;
    }
    case GST_MESSAGE_WARNING: {
      GError* error = nullptr;
      gst_message_parse_warning(message, &error, nullptr);
      logger_.notice(std::string("video playback: ") + (error != nullptr ? error->message : "warning"));
      g_clear_error(&error);
      break;
    }
    default:
      break;
  }
}

void PlaybackPipeline::handleSettled(std::uint64_t seekGeneration) {
  if (failed_) {
    return;
  }
  // Messages come over from GStreamer's threads: one posted before the latest seek was asked for says nothing
  // about that seek, and one posted while a newer preroll is still under way (a pause and a seek in a row) is
  // followed by another when that preroll is done. Only the step on to playing may still be pending.
  GstState current = GST_STATE_VOID_PENDING;
  GstState pending = GST_STATE_VOID_PENDING;
  const bool stillPrerolling = gst_element_get_state(playbin_, &current, &pending, 0) == GST_STATE_CHANGE_ASYNC &&
                               (current < GST_STATE_PAUSED || pending == GST_STATE_PAUSED);
  if (stillPrerolling) {
    return;
  }
  const bool latest = seekGeneration == seekGeneration_.load();
  if (!latest && seeking_) {
    return;  // the seek under way (or the one asked again from further back) settles later
  }
  const bool first = !prerolled_;
  if (latest) {
    seeking_ = false;
  }
  // The sinks also preroll on the end of the stream: a video track that ended before its first picture (a file cut
  // off early) settles with nothing to show. A file of sound alone plays without pictures.
  if (first && slot_->sequence() == 0) {
    gint videoStreams = 0;
    gint audioStreams = 0;
    g_object_get(playbin_, "n-video", &videoStreams, "n-audio", &audioStreams, nullptr);
    if (videoStreams > 0 || audioStreams == 0) {
      logger_.error("the video cannot be played: it settled without a picture");
      fail(PlaybackFailure::noPicture);
      return;
    }
  }
  prerolled_ = true;
  if (first) {
    // The first picture is the timeline's 0.
    const gint64 firstPicture = sinkWatch_->prerolledAt.load();
    startOffset_ = firstPicture > 0 ? static_cast<double>(firstPicture) / kNanosecondsPerSecond : 0.0;
  }
  if (first && pendingSeek_) {
    const double target = *pendingSeek_;
    pendingSeek_.reset();
    startSeek(target + startOffset_);  // settles again when the seek is done
    reportDuration();
    return;
  }
  // A receiver may delete this pipeline from its slot: each signal is the last use of `this` or guarded.
  if (first) {
    const QPointer<PlaybackPipeline> alive(this);
    reportDuration();
    if (alive.isNull()) {
      return;
    }
  }
  emit settled();
}

void PlaybackPipeline::watchPreroll() {
  if (prerolled_ || failed_) {
    prerollWatch_.stop();
    return;
  }
  stoppedChecks_ = everyStreamingThreadStopped(playbin_) ? stoppedChecks_ + 1 : 0;
  if (stoppedChecks_ >= 2) {
    logger_.error("the video cannot be played: every streaming thread stopped before the first picture");
    fail(refusedRemote_.load() ? PlaybackFailure::refersElsewhere : PlaybackFailure::noPicture);
  } else if (prerollClock_.elapsed() >= kPrerollWatchLimitMs) {
    logger_.error("the video cannot be played: no first picture in " + std::to_string(kPrerollWatchLimitMs) + " ms");
    fail(refusedRemote_.load() ? PlaybackFailure::refersElsewhere : PlaybackFailure::noPicture);
  }
}

void PlaybackPipeline::fail(PlaybackFailure failure, const QString& detail) {
  prerollWatch_.stop();
  if (failed_) {
    return;
  }
  failed_ = true;
  failure_ = failure;
  playing_ = false;
  seeking_ = false;
  pendingSeek_.reset();
  emit failed(detail);
}

void PlaybackPipeline::reportDuration() {
  const auto seconds = duration();
  if (!seconds || !std::isfinite(*seconds) || seconds == reportedDuration_) {
    return;
  }
  reportedDuration_ = seconds;
  emit durationChanged(*seconds);
}

}  // namespace vidlark::media
