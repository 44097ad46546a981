/*
 * Lists V4L2 cameras through GStreamer's device monitor and turns each device's properties and
 * caps into a CaptureDevice. devices() flattens the property structure into strings, then skips
 * devices whose API is not V4L2 and devices with no node path. It builds a lasting identifier from
 * the bus path and card name, and collects the device's formats. captureFormatsFromCaps reduces
 * each raw or JPEG caps structure to concrete sizes, choosing from a range the size nearest
 * 1280x720, and pairs each size with frame rates sorted from high to low.
 */
#include "platform/media/GstCaptureDeviceProvider.h"

#include <algorithm>
#include <memory>

namespace vidlark::media {
namespace {

// A width or height range is pinned to the value nearest this target, for example 320 to 1920
// gives 1280 and 160 to 640 gives 640.
constexpr int kTargetWidth = 1280;
constexpr int kTargetHeight = 720;

// Deleters that let unique_ptr release GStreamer and GLib objects.
struct GstObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstCapsUnref {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct GstStructureFree {
  void operator()(GstStructure* structure) const { gst_structure_free(structure); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// Stepwise sizes: the value of the range nearest to the frame we publish.
std::vector<int> dimensionValues(const GValue* value, int target) {
  if (value == nullptr) {
    return {};
  }
  if (G_VALUE_HOLDS_INT(value)) {
    return {g_value_get_int(value)};
  }
  if (GST_VALUE_HOLDS_INT_RANGE(value)) {
    return {std::clamp(target, gst_value_get_int_range_min(value), gst_value_get_int_range_max(value))};
  }
  // Only integer items of a list are kept, and any other value type yields no sizes, so the caller
  // skips that structure.
  if (GST_VALUE_HOLDS_LIST(value)) {
    std::vector<int> values;
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      const GValue* item = gst_value_list_get_value(value, i);
      if (G_VALUE_HOLDS_INT(item)) {
        values.push_back(g_value_get_int(item));
      }
    }
    return values;
  }
  return {};
}

// Rates that are not fractions, whose value() is not positive or that are already listed are left
// out.
void addRate(std::vector<FrameRate>& rates, const GValue* value) {
  if (GST_VALUE_HOLDS_FRACTION(value)) {
    FrameRate rate{gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value)};
    if (rate.value() > 0 && std::find(rates.begin(), rates.end(), rate) == rates.end()) {
      rates.push_back(rate);
    }
  }
}

std::vector<FrameRate> frameRateValues(const GValue* value) {
  std::vector<FrameRate> rates;
  if (value == nullptr) {
    return rates;
  }
  if (GST_VALUE_HOLDS_FRACTION(value)) {
    addRate(rates, value);
  } else if (GST_VALUE_HOLDS_LIST(value)) {
    for (guint i = 0; i < gst_value_list_get_size(value); ++i) {
      addRate(rates, gst_value_list_get_value(value, i));
    }
  } else if (GST_VALUE_HOLDS_FRACTION_RANGE(value)) {
    // A range contributes its top, then kMaxCaptureFrameRate/1 when that lies at or above the
    // bottom and below the top, then its bottom.
    const GValue* low = gst_value_get_fraction_range_min(value);
    const GValue* high = gst_value_get_fraction_range_max(value);
    addRate(rates, high);
    // The GValue must be initialised as a fraction before it is set, and unset afterwards.
    GValue cap = G_VALUE_INIT;
    g_value_init(&cap, GST_TYPE_FRACTION);
    gst_value_set_fraction(&cap, kMaxCaptureFrameRate, 1);
    if (gst_value_compare(&cap, low) != GST_VALUE_LESS_THAN && gst_value_compare(&cap, high) == GST_VALUE_LESS_THAN) {
      addRate(rates, &cap);
    }
    g_value_unset(&cap);
    addRate(rates, low);
  }
  return rates;
}

void mergeRates(std::vector<FrameRate>& into, const std::vector<FrameRate>& rates) {
  for (const FrameRate& rate : rates) {
    if (std::find(into.begin(), into.end(), rate) == into.end()) {
      into.push_back(rate);
    }
  }
  // The sort is stable, so equal rates such as 30/1 and 60/2 keep the order in which they were
  // first seen.
  std::stable_sort(into.begin(), into.end(),
                   [](const FrameRate& a, const FrameRate& b) { return a.value() > b.value(); });
}

// Strings are returned as they are; any other value is serialised to text, and a null or
// unserialisable value gives "".
std::string stringValue(const GValue* value) {
  if (value == nullptr) {
    return {};
  }
  if (G_VALUE_HOLDS_STRING(value)) {
    const gchar* text = g_value_get_string(value);
    return text != nullptr ? text : "";
  }
  std::unique_ptr<gchar, GFree> text(gst_value_serialize(value));
  return text ? text.get() : "";
}

std::map<std::string, std::string> propertyMap(const GstStructure* structure) {
  std::map<std::string, std::string> properties;
  if (structure == nullptr) {
    return properties;
  }
  for (int i = 0; i < gst_structure_n_fields(structure); ++i) {
    const gchar* name = gst_structure_nth_field_name(structure, static_cast<guint>(i));
    properties[name] = stringValue(gst_structure_get_value(structure, name));
  }
  return properties;
}

// The first key with a non-empty value wins, so an empty property counts as absent.
std::string firstOf(const std::map<std::string, std::string>& properties, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto found = properties.find(key);
    if (found != properties.end() && !found->second.empty()) {
      return found->second;
    }
  }
  return {};
}

}  // namespace

// With bus path "usb-1" and card "Cam" this gives "v4l2:usb-1:Cam"; with no bus path but node
// "/dev/video0" it gives "v4l2:/dev/video0:Cam"; with neither it gives "v4l2::Cam".
std::string captureDeviceUniqueID(const std::map<std::string, std::string>& properties, std::string_view displayName) {
  std::string card = firstOf(properties, {"api.v4l2.cap.card", "v4l2.device.card"});
  if (card.empty()) {
    card = displayName;
  }
  // The udev path names the port the camera hangs on; the kernel's bus info says the same without udev.
  const std::string place = firstOf(properties, {"device.bus_path", "api.v4l2.cap.bus_info", "v4l2.device.bus_info"});
  if (!place.empty()) {
    return "v4l2:" + place + ":" + card;
  }
  return "v4l2:" + firstOf(properties, {"api.v4l2.path", "device.path"}) + ":" + card;
}

std::vector<CaptureFormat> captureFormatsFromCaps(const GstCaps* caps) {
  std::vector<CaptureFormat> formats;
  // ANY caps name no concrete format, so they give an empty list, like null caps.
  if (caps == nullptr || gst_caps_is_any(caps)) {
    return formats;
  }
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* structure = gst_caps_get_structure(caps, i);
    const bool raw = gst_structure_has_name(structure, "video/x-raw");
    const bool jpeg = gst_structure_has_name(structure, "image/jpeg");
    if (!raw && !jpeg) {
      continue;
    }
    // The rates are read once per structure and shared by every width and height pair that
    // structure lists.
    const std::vector<FrameRate> rates = frameRateValues(gst_structure_get_value(structure, "framerate"));
    for (const int width : dimensionValues(gst_structure_get_value(structure, "width"), kTargetWidth)) {
      for (const int height : dimensionValues(gst_structure_get_value(structure, "height"), kTargetHeight)) {
        if (width <= 0 || height <= 0) {
          continue;
        }
        // The linear search keeps sizes in first-seen order and folds a size listed by several
        // structures into one entry.
        auto format = std::find_if(formats.begin(), formats.end(), [&](const CaptureFormat& known) {
          return known.width == width && known.height == height;
        });
        if (format == formats.end()) {
          formats.push_back(CaptureFormat{width, height, {}, {}});
          // The iterator is pointed at the entry just appended.
          format = formats.end() - 1;
        }
        // Uncompressed and JPEG rates are kept in separate lists of the same size entry.
        mergeRates(raw ? format->rawFrameRates : format->jpegFrameRates, rates);
      }
    }
  }
  return formats;
}

std::vector<CaptureDevice> GstCaptureDeviceProvider::devices() {
  gst_init(nullptr, nullptr);  // safe to repeat
  std::unique_ptr<GstDeviceMonitor, GstObjectUnref> monitor(gst_device_monitor_new());
  gst_device_monitor_add_filter(monitor.get(), "Video/Source", nullptr);
  // The monitor hands over its list of device references, and all of them are released at the end.
  GList* found = gst_device_monitor_get_devices(monitor.get());
  std::vector<CaptureDevice> devices;
  for (GList* item = found; item != nullptr; item = item->next) {
    GstDevice* device = GST_DEVICE(item->data);
    std::unique_ptr<GstStructure, GstStructureFree> structure(gst_device_get_properties(device));
    const std::map<std::string, std::string> properties = propertyMap(structure.get());
    // Only devices whose "device.api" is exactly "v4l2" are kept.
    if (firstOf(properties, {"device.api"}) != "v4l2") {
      continue;
    }
    // This node path becomes the "device" property of the v4l2src element set up below.
    const std::string path = firstOf(properties, {"api.v4l2.path", "device.path"});
    if (path.empty()) {
      continue;
    }
    std::unique_ptr<gchar, GFree> name(gst_device_get_display_name(device));
    std::unique_ptr<GstCaps, GstCapsUnref> caps(gst_device_get_caps(device));
    CaptureDevice entry;
    // A missing display name becomes "", which the identifier then falls back to as its card name.
    entry.localizedName = name ? name.get() : "";
    entry.uniqueID = captureDeviceUniqueID(properties, entry.localizedName);
    entry.formats = captureFormatsFromCaps(caps.get());
    entry.source = CaptureSource{"v4l2src", {{"device", path}}};
    devices.push_back(std::move(entry));
  }
  g_list_free_full(found, gst_object_unref);
  return devices;
}

}  // namespace vidlark::media
