#pragma once

// The video player's user-visible texts, kept together so that they can be read and tested as one table.
namespace vidlark::texts {

inline constexpr const char* kVideoFileMissing =
    "This video's file is missing \u2014 it may have been moved or deleted. Remove it from the library "
    "(right-click \u2192 Delete Video) and add the file again.";

// A video that cannot be played: this sentence, then the reason.
inline constexpr const char* kVideoCannotPlay = "This video can't be played.";
inline constexpr const char* kVideoPlayerUnavailable = "The video player isn't installed on this computer.";
inline constexpr const char* kVideoHasNoPicture = "No picture could be decoded from its file.";
inline constexpr const char* kVideoRefersElsewhere =
    "Its file is a playlist or a stream address, not a video: only video files on this computer are played.";
// A decoder that is not installed; %1 names the formats ("AV1 video"), %2 the packages that decode them.
inline constexpr const char* kVideoNeedsDecoder = "This computer has no decoder for %1. Install %2 to play it.";
inline constexpr const char* kVideoNeedsUnknownDecoder =
    "This computer has no decoder for %1. Install the GStreamer plug-in that decodes it (most are in "
    "gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly and gstreamer1.0-libav).";
inline constexpr const char* kVideoNeedsPlugin = "A GStreamer plug-in it needs isn't installed.";
inline constexpr const char* kVideoFormatUnknown =
    "Its file isn't in a video format this computer can read, or it is damaged.";
inline constexpr const char* kVideoDamaged = "Its file is damaged or incomplete.";
inline constexpr const char* kVideoUnreadable = "Its file can't be read.";
inline constexpr const char* kVideoDecodingFailed = "Its pictures couldn't be decoded.";

}  // namespace vidlark::texts
