/*
 * Sets a GStreamer element's rank to none for the object's lifetime and puts the saved rank back
 * on destruction; automatic element choice passes over features ranked none.
 */
#include "tests/support/UnavailableDecoder.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace vidlark::test {

UnavailableDecoder::UnavailableDecoder(std::string element) : element_(std::move(element)) {
  gst_init(nullptr, nullptr);
  GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), element_.c_str());
  // A missing element fails the test and leaves rank_ at 0, and the destructor's lookup then finds
  // nothing to restore.
  EXPECT_NE(feature, nullptr) << element_ << " is not installed, so the test would prove nothing";
  if (feature != nullptr) {
    rank_ = gst_plugin_feature_get_rank(feature);
    gst_plugin_feature_set_rank(feature, GST_RANK_NONE);
    gst_object_unref(feature);
  }
}

UnavailableDecoder::~UnavailableDecoder() {
  if (GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), element_.c_str())) {
    gst_plugin_feature_set_rank(feature, rank_);
    gst_object_unref(feature);
  }
}

}  // namespace vidlark::test
