#include "platform/media/LocalMedia.h"

#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <vector>

namespace vidlark::media {
namespace {

// The values of decodebin's GstAutoplugSelectResult (its header is private to the plugin).
constexpr gint kAutoplugTry = 0;
constexpr gint kAutoplugSkip = 2;

// Enough for every type finder that recognises a playlist or a manifest: they all look at the start of the file.
constexpr ssize_t kSniffBytes = 64 * 1024;

// Formats that only name media elsewhere, whether or not a plugin for them is installed.
constexpr std::array<std::string_view, 7> kReferenceFormats = {
    "application/x-hls", "application/dash+xml", "application/vnd.ms-sstr+xml", "application/sdp",
    "application/smil",  "application/x-rtsp",   "application/xspf+xml",
};

void ensureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// An element that fetches data from anywhere but the stream it is given: adaptive-streaming demuxers (their
// class says "Adaptive"), network demuxers and sources, and any source of another kind than a file.
bool reachesOut(GstElementFactory* factory) {
  const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  const std::string_view kind = klass != nullptr ? klass : "";
  if (kind.find("Adaptive") != std::string_view::npos || kind.find("Network") != std::string_view::npos) {
    return true;
  }
  const std::string_view name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
  return gst_element_factory_get_uri_type(factory) == GST_URI_SRC && name != "filesrc";
}

gint onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer refused) {
  if (!reachesOut(factory)) {
    return kAutoplugTry;
  }
  if (refused != nullptr) {
    static_cast<std::atomic<bool>*>(refused)->store(true);
  }
  return kAutoplugSkip;
}

bool isDecodingBin(GstElement* element) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (factory == nullptr) {
    return false;
  }
  const std::string_view name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
  return name == "uridecodebin" || name == "decodebin";
}

void watchDecodingBin(GstElement* element, std::atomic<bool>* refused) {
  g_signal_connect(element, "autoplug-select", G_CALLBACK(onAutoplugSelect), refused);
}

void onDeepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer refused) {
  if (isDecodingBin(element)) {
    watchDecodingBin(element, static_cast<std::atomic<bool>*>(refused));
  }
}

// Whether some decoder for these caps would reach out.
bool decodedByAnElementThatReachesOut(GstCaps* caps) {
  GList* decodable = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE, GST_RANK_MARGINAL);
  GList* accepting = gst_element_factory_list_filter(decodable, caps, GST_PAD_SINK, FALSE);
  bool found = false;
  for (GList* entry = accepting; entry != nullptr && !found; entry = entry->next) {
    found = reachesOut(GST_ELEMENT_FACTORY(entry->data));
  }
  gst_plugin_feature_list_free(accepting);
  gst_plugin_feature_list_free(decodable);
  return found;
}

}  // namespace

void keepDecodingLocal(GstElement* bin, std::atomic<bool>* refused) {
  if (isDecodingBin(bin)) {
    watchDecodingBin(bin, refused);
  }
  if (GST_IS_BIN(bin)) {
    g_signal_connect(bin, "deep-element-added", G_CALLBACK(onDeepElementAdded), refused);
  }
}

bool refersToMediaElsewhere(const std::filesystem::path& file) {
  ensureInitialised();
  // Regular files only: the open of a FIFO must not wait for a writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    return false;
  }
  std::vector<char> head(kSniffBytes);
  struct stat info {};
  ssize_t size = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    while (size < kSniffBytes) {
      const ssize_t got = ::read(fd, head.data() + size, static_cast<std::size_t>(kSniffBytes - size));
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      size += got;
    }
  }
  ::close(fd);
  if (size <= 0) {
    return false;
  }
  GstCaps* caps = gst_type_find_helper_for_data(nullptr, reinterpret_cast<const guint8*>(head.data()),
                                                static_cast<gsize>(size), nullptr);
  if (caps == nullptr || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
    if (caps != nullptr) {
      gst_caps_unref(caps);
    }
    return false;
  }
  const std::string_view format = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  bool elsewhere = format.starts_with("text/") || format == "application/xml";
  for (const std::string_view reference : kReferenceFormats) {
    elsewhere = elsewhere || format == reference;
  }
  elsewhere = elsewhere || decodedByAnElementThatReachesOut(caps);
  gst_caps_unref(caps);
  return elsewhere;
}

}  // namespace vidlark::media
