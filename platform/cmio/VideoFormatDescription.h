#pragma once

#include <cstdint>

#include "platform/cmio/Error.h"
#include "platform/cmio/FourCharCode.h"

namespace vidlark::cmio {

// What the pictures of a stream are: codec (pixel format) and size. Attached to every sample buffer.
class VideoFormatDescription {
 public:
  // Fails for an unknown codec or a size that is not positive.
  static Result<VideoFormatDescription> create(FourCharCode codecType, std::int32_t width, std::int32_t height);

  FourCharCode mediaSubType() const { return codecType_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

  friend bool operator==(const VideoFormatDescription&, const VideoFormatDescription&) = default;

 private:
  VideoFormatDescription(FourCharCode codecType, std::int32_t width, std::int32_t height)
      : codecType_(codecType), width_(width), height_(height) {}

  FourCharCode codecType_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace vidlark::cmio
