#pragma once

#include <filesystem>
#include <optional>

namespace vidlark {

// The app-group container: the one private folder that the application and the camera extension share. It holds
// frame.raw, frame_state.bin and overlay.png.
//
// It lives in the user's runtime folder, $XDG_RUNTIME_DIR/group.com.wexton.Vidlark/. The folder is made 0700 when
// missing and is only handed out when it really is a folder (not a link) owned by this user, with no access for
// group or others (wider modes left by someone else's umask are tightened, since the folder is ours).
class SharedContainer {
 public:
  SharedContainer() = delete;

  static constexpr const char* groupIdentifier = "group.com.wexton.Vidlark";

  // The container under $XDG_RUNTIME_DIR, or nothing when that variable is unset, empty or not absolute, or when
  // the folder cannot be made or fails the checks above.
  static std::optional<std::filesystem::path> containerURL();

  // The same lookup under a given runtime folder (the seam for tests and for callers that know it already).
  static std::optional<std::filesystem::path> containerIn(const std::filesystem::path& runtimeDirectory);
};

}  // namespace vidlark
