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

}  // namespace vidlark::texts
