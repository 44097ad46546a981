/*
 * Turns GStreamer's missing-plugin messages into MissingDecoder records and joins lists of them
 * into text for the user. missingDecoderFrom accepts only decoder requests with concrete caps.
 * From the first caps structure it reads the kind of stream, a package from a lookup table, and a
 * readable format name from the pbutils codec description. addMissingDecoder keeps one entry per
 * format, and joinedFormats and joinedPackages join entries in list order with commas and a final
 * "and".
 */
#include "platform/media/MissingDecoder.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace vidlark::media {
namespace {

// Media types that hold streams rather than being one.
constexpr std::array<std::string_view, 8> kContainerTypes = {
    "video/quicktime", "video/x-matroska", "video/webm",   "video/x-msvideo",
    "video/x-ms-asf",  "video/x-flv",      "video/mpegts", "video/x-cdxa",
};

// Debian 12's package for the formats people record and download. Each is also in scripts/install-deps.sh, so a
// user meets these only on a trimmed installation.
struct PackageRule {
  // Compared exactly with the caps structure's name.
  std::string_view mediaType;
  int mpegVersion;  // 0: any
  std::string_view package;
};
// The first matching row wins, so order matters: audio/mpeg with mpegversion 1 gives
// gstreamer1.0-plugins-good, while mpegversion 4 passes that row and reaches the libav one.
constexpr std::array<PackageRule, 24> kPackages = {{
    {"video/x-av1", 0, "gstreamer1.0-plugins-bad"},
    {"video/x-h264", 0, "gstreamer1.0-libav"},
    {"video/x-h265", 0, "gstreamer1.0-libav"},
    {"video/mpeg", 0, "gstreamer1.0-libav"},
    {"video/x-divx", 0, "gstreamer1.0-libav"},
    {"video/x-wmv", 0, "gstreamer1.0-libav"},
    {"video/x-prores", 0, "gstreamer1.0-libav"},
    {"video/x-vp8", 0, "gstreamer1.0-plugins-good"},
    {"video/x-vp9", 0, "gstreamer1.0-plugins-good"},
    {"video/x-theora", 0, "gstreamer1.0-plugins-base"},
    {"video/mpegts", 0, "gstreamer1.0-plugins-bad"},
    {"video/x-ms-asf", 0, "gstreamer1.0-plugins-ugly"},
    {"audio/mpeg", 1, "gstreamer1.0-plugins-good"},
    {"audio/mpeg", 0, "gstreamer1.0-libav"},
    {"audio/x-ac3", 0, "gstreamer1.0-libav"},
    {"audio/ac3", 0, "gstreamer1.0-libav"},
    {"audio/x-eac3", 0, "gstreamer1.0-libav"},
    {"audio/x-private1-ac3", 0, "gstreamer1.0-libav"},
    {"audio/x-dts", 0, "gstreamer1.0-libav"},
    {"audio/x-private1-lpcm", 0, "gstreamer1.0-plugins-ugly"},
    {"audio/x-private-ts-lpcm", 0, "gstreamer1.0-plugins-ugly"},
    {"audio/x-wma", 0, "gstreamer1.0-libav"},
    {"audio/x-opus", 0, "gstreamer1.0-plugins-base"},
    {"audio/x-vorbis", 0, "gstreamer1.0-plugins-base"},
}};

// A missing or non-boolean "systemstream" field counts as false.
bool isSystemStream(const GstStructure* structure) {
  gboolean system = FALSE;
  return gst_structure_get_boolean(structure, "systemstream", &system) && system;
}

// The container test runs first, so video/mpeg with systemstream true is a container, and a type
// outside audio, video and image falls back to container too.
MissingDecoder::Stream streamOf(const GstStructure* structure) {
  const std::string_view type = gst_structure_get_name(structure);
  const bool container = isSystemStream(structure) || type.rfind("application/", 0) == 0 ||
                         std::find(kContainerTypes.begin(), kContainerTypes.end(), type) != kContainerTypes.end();
  if (container) {
    return MissingDecoder::Stream::container;
  }
  if (type.rfind("audio/", 0) == 0) {
    return MissingDecoder::Stream::audio;
  }
  return type.rfind("video/", 0) == 0 || type.rfind("image/", 0) == 0 ? MissingDecoder::Stream::video
                                                                      : MissingDecoder::Stream::container;
}

std::string packageFor(const GstStructure* structure) {
  const std::string_view type = gst_structure_get_name(structure);
  // This check comes before the table, whose video/mpeg row would otherwise give
  // gstreamer1.0-libav.
  if (type == "video/mpeg" && isSystemStream(structure)) {
    return "gstreamer1.0-plugins-bad";  // the program-stream demuxer
  }
  int version = 0;
  // Without an "mpegversion" field the version stays 0, and then only rows for any version match.
  gst_structure_get_int(structure, "mpegversion", &version);
  for (const PackageRule& rule : kPackages) {
    if (rule.mediaType == type && (rule.mpegVersion == 0 || rule.mpegVersion == version)) {
      return std::string(rule.package);
    }
  }
  return {};
}

// The word must follow a space and match case-insensitively, so "MPEG-2 Video" ends with "video",
// "Xvideo" does not, and a bare "video" fails the length test.
bool endsWithWord(const std::string& text, std::string_view word) {
  if (text.size() < word.size() + 1 || text[text.size() - word.size() - 1] != ' ') {
    return false;
  }
  return std::equal(word.begin(), word.end(), text.end() - static_cast<std::ptrdiff_t>(word.size()),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// "AV1" becomes "AV1 video"; a name that already says what it is ("MPEG-2 Video") is kept.
std::string formatName(std::string codec, MissingDecoder::Stream stream) {
  const std::string_view word = stream == MissingDecoder::Stream::video   ? "video"
                                : stream == MissingDecoder::Stream::audio ? "audio"
                                                                          : "files";
  if (!endsWithWord(codec, word)) {
    codec += ' ';
    codec += word;
  }
  return codec;
}

// ["A"] gives "A", ["A","B"] gives "A and B", ["A","B","C"] gives "A, B and C", and an empty list
// gives "".
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      text += i + 1 == parts.size() ? " and " : ", ";
    }
    text += parts[i];
  }
  return text;
}

// Takes ownership of a GLib string, copies it and frees it; null becomes "".
std::string taken(gchar* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

}  // namespace

std::optional<MissingDecoder> missingDecoderFrom(GstMessage* message) {
  if (message == nullptr || !gst_is_missing_plugin_message(message)) {
    return std::nullopt;
  }
  const GstStructure* details = gst_message_get_structure(message);
  const gchar* type = gst_structure_get_string(details, "type");
  // Requests of other types, such as sinks or URI sources, give nothing.
  if (type == nullptr || (std::string_view(type) != "decoder")) {
    return std::nullopt;
  }
  GstCaps* caps = nullptr;
  // gst_structure_get returns its own caps reference, so every path after it unrefs the caps.
  if (!gst_structure_get(details, "detail", GST_TYPE_CAPS, &caps, nullptr) || caps == nullptr ||
      gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
    if (caps != nullptr) {
      gst_caps_unref(caps);
    }
    return std::nullopt;
  }
  // Only the first structure of the caps is considered.
  const GstStructure* structure = gst_caps_get_structure(caps, 0);
  MissingDecoder decoder;
  decoder.stream = streamOf(structure);
  decoder.package = packageFor(structure);
  decoder.description = taken(gst_missing_plugin_message_get_description(message));
  std::string codec = taken(gst_pb_utils_get_codec_description(caps));
  if (codec.empty()) {
    // Without a codec description the bare media type is used, so "video/x-foo" becomes
    // "video/x-foo video".
    codec = gst_structure_get_name(structure);
  }
  decoder.format = formatName(std::move(codec), decoder.stream);
  // The caps are unreffed only now, because `structure` points into them.
  gst_caps_unref(caps);
  return decoder;
}

void addMissingDecoder(std::vector<MissingDecoder>& list, MissingDecoder decoder) {
  // Entries are compared by format alone, and the one added first is kept.
  const bool known = std::any_of(list.begin(), list.end(),
                                 [&](const MissingDecoder& listed) { return listed.format == decoder.format; });
  if (!known) {
    list.push_back(std::move(decoder));
  }
}

std::string joinedFormats(const std::vector<MissingDecoder>& decoders) {
  std::vector<std::string> formats;
  for (const MissingDecoder& decoder : decoders) {
    formats.push_back(decoder.format);
  }
  return joined(formats);
}

std::string joinedPackages(const std::vector<MissingDecoder>& decoders) {
  std::vector<std::string> packages;
  for (const MissingDecoder& decoder : decoders) {
    // One format with no known package empties the whole result.
    if (decoder.package.empty()) {
      return {};
    }
    // Formats served by the same package, such as H.264 and AC-3, list that package once.
    if (std::find(packages.begin(), packages.end(), decoder.package) == packages.end()) {
      packages.push_back(decoder.package);
    }
  }
  return joined(packages);
}

}  // namespace vidlark::media
