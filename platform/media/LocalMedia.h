#pragma once

#include <atomic>
#include <filesystem>

typedef struct _GstElement GstElement;

namespace vidlark::media {

// Library media are files on this computer. A playlist or a streaming manifest (HLS, DASH, Smooth Streaming, a
// stream description) holds no media of its own: GStreamer would fetch what it names from the network.

// Keeps a decoding bin (playbin, uridecodebin or decodebin) to what the file itself holds: an element that would
// fetch from elsewhere (the adaptive-streaming demuxers, network sources) is never chosen to decode it, and
// `refused` (when given) becomes true when one would have been; it must outlive the bin's streaming threads.
void keepDecodingLocal(GstElement* bin, std::atomic<bool>* refused = nullptr);

// Whether the file's content is a playlist, a streaming manifest or text rather than media, told by GStreamer's
// type finders from its first bytes. False for media and for content no type finder knows.
bool refersToMediaElsewhere(const std::filesystem::path& file);

}  // namespace vidlark::media
