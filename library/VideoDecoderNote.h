#pragma once

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

#include "platform/media/MissingDecoder.h"

namespace vidlark::library {

namespace messages {

// What the library says when it has added a video that this computer lacks a decoder for: it cannot be played
// until the package is installed, or it plays without sound.
QString videoNeedsDecoder(const QString& fileName, const std::vector<media::MissingDecoder>& missing);

}  // namespace messages

// Checks the video file for decoders GStreamer lacks and says so in the user's words; none when every decoder it
// needs is installed (or the file fails for another reason, which the player reports). Blocking.
std::optional<QString> videoDecoderNote(const QString& path, const std::atomic<bool>* cancel = nullptr);

}  // namespace vidlark::library
