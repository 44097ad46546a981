/*
 * Builds and drives one GStreamer capture pipeline. configure tears down the old pipeline, chooses
 * the capture mode, builds and links source, capsfilter, optional jpegdec, videoconvert, videorate
 * and appsink, and keeps the pipeline only once it reaches READY. start moves it to PLAYING, and
 * stop and tearDown return it to NULL. GStreamer threads reach the session only through
 * CaptureSessionShared, which holds the handlers and the first error of each run. onNewSample maps
 * every sample and passes on a VideoFrame whose owner keeps that mapping alive.
 */
#include "platform/media/CaptureSession.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <string>
#include <vector>

namespace vidlark::media {
namespace {

// A decoded sample kept mapped for as long as any VideoFrame points into it.
struct MappedSample {
  GstSample* sample = nullptr;
  GstVideoFrame frame{};
  // Separate from sample because a sample can be pulled and then fail to map; only a mapped frame
  // may be unmapped.
  bool mapped = false;

  MappedSample() = default;
  MappedSample(const MappedSample&) = delete;
  MappedSample& operator=(const MappedSample&) = delete;
  ~MappedSample() {
    if (mapped) {
      // Unmapped before the unref because the frame points into the sample's buffer.
      gst_video_frame_unmap(&frame);
    }
    if (sample != nullptr) {
      gst_sample_unref(sample);
    }
  }
};

// Without a format or mode only raw video is asked for, and the source negotiates size and rate;
// 1280x720 as JPEG at 30/1 gives "image/jpeg,width=1280,height=720,framerate=30/1".
std::string sourceCaps(const std::optional<CaptureFormat>& format, const std::optional<CaptureMode>& mode) {
  if (!format || !mode) {
    return "video/x-raw";
  }
  return std::string(mode->jpeg ? "image/jpeg" : "video/x-raw") + ",width=" + std::to_string(format->width) +
         ",height=" + std::to_string(format->height) + ",framerate=" + std::to_string(mode->rate.numerator) + "/" +
         std::to_string(mode->rate.denominator);
}

}  // namespace

// What the GStreamer threads reach: the handlers and the first error of the current run. It outlives every
// pipeline the session makes.
namespace detail {
struct CaptureSessionShared {
  CaptureSession::FrameHandler onFrame;
  CaptureSession::ErrorHandler onError;
  std::mutex mutex;
  std::optional<std::string> firstError;
  bool reportErrors = false;
  // Incremented on the streaming thread; numbers frames from 1 across every pipeline of this
  // session.
  std::atomic<std::uint64_t> sequence{0};

  // Only the first error of a run is kept; the handler is called after the lock is released, so it
  // cannot deadlock on this mutex.
  void recordError(const std::string& message) {
    CaptureSession::ErrorHandler report;
    {
      std::lock_guard lock(mutex);
      if (firstError) {
        return;
      }
      firstError = message;
      // Errors while configuring or after stop are recorded but not reported.
      if (reportErrors) {
        report = onError;
      }
    }
    if (report) {
      report(message);
    }
  }

  void resetRun(bool report) {
    std::lock_guard lock(mutex);
    firstError.reset();
    reportErrors = report;
  }

  std::optional<std::string> error() {
    std::lock_guard lock(mutex);
    return firstError;
  }
};
}  // namespace detail

struct CaptureSession::Pipeline {
  GstElement* bin = nullptr;

  Pipeline() = default;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() {
    if (bin != nullptr) {
      // Reaching NULL before the unref stops streaming, so no callback runs on a freed pipeline.
      gst_element_set_state(bin, GST_STATE_NULL);  // joins the streaming threads
      gst_object_unref(bin);
    }
  }
};

namespace {

GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    // GError may be missing or empty; a fixed text keeps the error recorded either way.
    const std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown capture error";
    g_clear_error(&error);
    static_cast<detail::CaptureSessionShared*>(data)->recordError(text);
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    // A camera never ends on its own; when its stream does, no more pictures will come.
    static_cast<detail::CaptureSessionShared*>(data)->recordError("the camera stopped delivering pictures");
  }
  return GST_BUS_DROP;  // nobody pops the bus; keep it from growing
}

GstFlowReturn onNewSample(GstAppSink* sink, gpointer data) {
  auto* shared = static_cast<detail::CaptureSessionShared*>(data);
  auto mapped = std::make_shared<MappedSample>();
  // Null when the sink is stopped or at end of stream; mapped then has nothing to release.
  mapped->sample = gst_app_sink_pull_sample(sink);
  if (mapped->sample == nullptr) {
    return GST_FLOW_OK;
  }
  GstCaps* caps = gst_sample_get_caps(mapped->sample);
  GstBuffer* buffer = gst_sample_get_buffer(mapped->sample);
  GstVideoInfo info;
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) {
    // On these early returns the MappedSample destructor unrefs the pulled sample.
    return GST_FLOW_OK;
  }
  mapped->mapped = gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ);
  if (!mapped->mapped) {
    return GST_FLOW_OK;
  }
  VideoFrame frame;
  frame.width = GST_VIDEO_FRAME_WIDTH(&mapped->frame);
  frame.height = GST_VIDEO_FRAME_HEIGHT(&mapped->frame);
  // Only plane 0 is read, since the appsink caps ask for BGRA, which is one plane.
  frame.stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0);
  frame.data = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0));
  frame.sequence = ++shared->sequence;
  // Each copy of the frame shares this owner, so the buffer stays mapped until the last copy is
  // dropped.
  frame.owner = std::move(mapped);
  if (shared->onFrame) {
    shared->onFrame(std::move(frame));
  }
  return GST_FLOW_OK;
}

// Missing factories are collected instead of stopping at the first, so the error names all of
// them.
GstElement* makeElement(const char* factory, std::vector<std::string>& missing) {
  GstElement* element = gst_element_factory_make(factory, nullptr);
  if (element == nullptr) {
    missing.emplace_back(factory);
  }
  return element;
}

}  // namespace

CaptureSession::CaptureSession(FrameHandler onFrame, ErrorHandler onError)
    : shared_(std::make_shared<detail::CaptureSessionShared>()) {
  gst_init(nullptr, nullptr);  // safe to repeat
  shared_->onFrame = std::move(onFrame);
  shared_->onError = std::move(onError);
}

CaptureSession::~CaptureSession() {
  tearDown();
}

void CaptureSession::tearDown() {
  // Reset without reporting first, so errors raised while the old pipeline shuts down never reach
  // onError.
  shared_->resetRun(false);
  pipeline_.reset();
  running_ = false;
}

std::optional<std::string> CaptureSession::configure(const CaptureDevice& device,
                                                     const std::optional<CaptureFormat>& format) {
  tearDown();
  mode_ = format ? chooseCaptureMode(*format) : std::nullopt;

  auto pipeline = std::make_unique<Pipeline>();
  pipeline->bin = gst_pipeline_new("vidlark-capture");
  std::vector<std::string> missing;
  std::vector<GstElement*> chain;
  chain.push_back(makeElement(device.source.element.c_str(), missing));
  chain.push_back(makeElement("capsfilter", missing));
  if (mode_ && mode_->jpeg) {
    chain.push_back(makeElement("jpegdec", missing));
  }
  chain.push_back(makeElement("videoconvert", missing));
  chain.push_back(makeElement("videorate", missing));
  chain.push_back(makeElement("appsink", missing));
  if (!missing.empty()) {
    // Elements not yet in the bin are still the caller's to free; the empty bin goes with the
    // Pipeline destructor.
    for (GstElement* element : chain) {
      if (element != nullptr) {
        gst_object_unref(element);
      }
    }
    std::string names;
    for (const std::string& name : missing) {
      names += (names.empty() ? "" : ", ") + name;
    }
    return "the GStreamer elements " + names + " are not installed";
  }
  for (GstElement* element : chain) {
    // The bin takes ownership, so from here the Pipeline destructor frees the elements.
    gst_bin_add(GST_BIN(pipeline->bin), element);
  }

  GstElement* source = chain.front();
  for (const auto& [name, value] : device.source.properties) {
    // Parses the string into the property's own type, so device properties can be given as text.
    gst_util_set_object_arg(G_OBJECT(source), name.c_str(), value.c_str());
  }
  GstCaps* wanted = gst_caps_from_string(sourceCaps(format, mode_).c_str());
  g_object_set(chain[1], "caps", wanted, nullptr);
  gst_caps_unref(wanted);

  // videorate is always second-to-last, whether or not jpegdec is in the chain.
  GstElement* rate = chain[chain.size() - 2];
  // drop-only keeps videorate from duplicating frames; it only drops down to the cap.
  g_object_set(rate, "drop-only", TRUE, "max-rate", kMaxCaptureFrameRate, nullptr);

  GstElement* sink = chain.back();
  GstCaps* bgra = gst_caps_from_string("video/x-raw,format=BGRA");
  // drop with one buffer keeps only the newest frame; sync off passes frames on as they arrive;
  // the callbacks below replace signals.
  g_object_set(sink, "caps", bgra, "drop", TRUE, "max-buffers", 1u, "sync", FALSE, "emit-signals", FALSE, nullptr);
  gst_caps_unref(bgra);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = onNewSample;
  // The raw pointer stays valid because every pipeline is destroyed in tearDown before shared_
  // goes.
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, shared_.get(), nullptr);

  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    if (!gst_element_link(chain[i], chain[i + 1])) {
      // The local pipeline is destroyed on return, taking its elements with it.
      return std::string("could not link the capture pipeline");
    }
  }

  GstBus* bus = gst_element_get_bus(pipeline->bin);
  // The sync handler runs on the posting thread and drops every message, so errors arrive even
  // though nothing pops the bus.
  gst_bus_set_sync_handler(bus, onBusMessage, shared_.get(), nullptr);
  gst_object_unref(bus);

  // Opening the device happens on the way to READY; a missing or busy camera fails here.
  shared_->resetRun(false);
  // An open failure is recorded without being reported and comes back as this return value
  // instead.
  if (gst_element_set_state(pipeline->bin, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    return shared_->error().value_or("the camera could not be opened");
  }
  // The pipeline is kept only once the device has opened.
  pipeline_ = std::move(pipeline);
  return std::nullopt;
}

std::optional<std::string> CaptureSession::start() {
  if (!pipeline_) {
    return std::string("the capture session is not configured");
  }
  // Errors from here on are reported, once per start.
  shared_->resetRun(true);
  if (gst_element_set_state(pipeline_->bin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    const std::optional<std::string> error = shared_->error();
    // Back to NULL releases the device, and further errors from this failed start are not
    // reported.
    gst_element_set_state(pipeline_->bin, GST_STATE_NULL);
    shared_->resetRun(false);
    return error.value_or("the camera could not be started");
  }
  running_ = true;
  return std::nullopt;
}

void CaptureSession::stop() {
  if (pipeline_) {
    shared_->resetRun(false);
    // Reaching NULL joins the streaming threads, so no frame handler call is still running after
    // this.
    gst_element_set_state(pipeline_->bin, GST_STATE_NULL);
  }
  running_ = false;
}

}  // namespace vidlark::media
