#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/media/MissingDecoder.h"

namespace vidlark::media {

// Opens a video file the way the player does, up to its first picture, and says which decoders GStreamer lacks
// for it: empty when everything in it can be decoded, and also when the file fails for another reason (damaged,
// not a video), takes longer than `timeout` to open or `cancel` becomes true. Blocking; meant for a worker thread.
std::vector<MissingDecoder> findMissingDecoders(const std::filesystem::path& file,
                                                const std::atomic<bool>* cancel = nullptr,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace vidlark::media
