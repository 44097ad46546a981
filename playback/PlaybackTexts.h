#pragma once

// The video player's user-visible texts, kept together so that they can be read and tested as one table.
namespace vidlark::texts {

inline constexpr const char* kVideoFileMissing =
    "This video's file is missing \u2014 it may have been moved or deleted. Remove it from the library "
    "(right-click \u2192 Delete Video) and add the file again.";

}  // namespace vidlark::texts
