#pragma once

#include <cstdint>
#include <memory>

namespace vidlark::media {

// One 32-bit BGRA picture (premultiplied, sRGB), top row first, shared without copying: the bytes stay valid for
// as long as any copy of the frame holds `owner` (for example a mapped GStreamer buffer).
struct VideoFrame {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  const std::uint8_t* data = nullptr;
  std::shared_ptr<const void> owner;
  // Rises by one for every new picture from the same source, so a reader can tell a new picture from a kept one.
  std::uint64_t sequence = 0;

  bool isValid() const { return data != nullptr && width > 0 && height > 0 && stride >= width * 4; }
};

}  // namespace vidlark::media
