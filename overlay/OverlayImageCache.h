#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/gfx/Image.h"

namespace vidlark {

// The compositor's copy of overlay.png, decoded again only when the file's modification time (to the nanosecond)
// changes. Used on the render thread only.
class OverlayImageCache {
 public:
  static constexpr const char* fileName = "overlay.png";

  // The floating image in `container`, or nothing. No container or no file empties the cache (a symbolic link or
  // anything else that is not a regular file counts as none); a file that does not decode (in the raster formats
  // that outside pictures are decoded in, scaled down as they are) gives nothing for this frame and keeps the
  // cache as it was.
  std::optional<gfx::Image> load(const std::optional<std::filesystem::path>& container);

  // How often the file was decoded (for tests).
  int decodeCount() const { return decodes_; }

 private:
  void clear();

  std::optional<gfx::Image> image_;
  // Seconds and nanoseconds.
  std::optional<std::pair<std::int64_t, std::int64_t>> modificationTime_;
  int decodes_ = 0;
};

}  // namespace vidlark
