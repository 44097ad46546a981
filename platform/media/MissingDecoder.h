#pragma once

#include <optional>
#include <string>
#include <vector>

typedef struct _GstMessage GstMessage;

namespace vidlark::media {

// A piece that GStreamer lacks to play a file, as its missing-plugin message describes it.
struct MissingDecoder {
  // What the piece would have decoded: without a video or container decoder nothing plays, without an audio one
  // the video plays silently.
  enum class Stream { video, audio, container };

  Stream stream = Stream::container;
  // The format in a user's words: "AV1 video", "AC-3 (ATSC A/52) audio", "MPEG-2 Transport Stream files".
  std::string format;
  // The Debian package that decodes it; empty when the format is not one we know.
  std::string package;
  // GStreamer's own description ("AV1 decoder"), for the log.
  std::string description;

  bool stopsPlayback() const { return stream != Stream::audio; }
  bool operator==(const MissingDecoder&) const = default;
};

// The missing decoder a missing-plugin element message names; nothing for any other message, and for a missing
// piece that is no decoder (a sink, a source for an address).
std::optional<MissingDecoder> missingDecoderFrom(GstMessage* message);

// Adds the decoder unless one for the same format is already listed.
void addMissingDecoder(std::vector<MissingDecoder>& list, MissingDecoder decoder);

// "AV1 video", "AV1 video and AC-3 audio", "A, B and C audio".
std::string joinedFormats(const std::vector<MissingDecoder>& decoders);
// The distinct packages joined the same way; empty when a format has no known package.
std::string joinedPackages(const std::vector<MissingDecoder>& decoders);

}  // namespace vidlark::media
