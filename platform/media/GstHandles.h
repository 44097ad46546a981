#pragma once

#include <gst/gst.h>

#include <memory>
#include <utility>

namespace vidlark::media {

// Owners for GStreamer's reference-counted objects, for code that makes its own pipelines.
struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;

struct GstMessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;

// A pipeline that is dropped to NULL before its last reference goes, as GStreamer requires; that also joins its
// streaming threads.
struct PipelineOwner {
  ElementPtr pipeline;
  PipelineOwner() = default;
  explicit PipelineOwner(ElementPtr owned) : pipeline(std::move(owned)) {}
  PipelineOwner(const PipelineOwner&) = delete;
  PipelineOwner& operator=(const PipelineOwner&) = delete;
  ~PipelineOwner() {
    if (pipeline) {
      gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }
  }
};

}  // namespace vidlark::media
