/*
 * Builds a format description only for the 32BGRA codec with a positive width and height. Each
 * rejection carries the invalidArgument status code.
 */
#include "platform/cmio/VideoFormatDescription.h"

#include "platform/cmio/Status.h"

namespace vidlark::cmio {

Result<VideoFormatDescription> VideoFormatDescription::create(FourCharCode codecType, std::int32_t width,
                                                              std::int32_t height) {
  if (codecType != kPixelFormat32BGRA) {
    return Error{statusCode(Status::invalidArgument), "unsupported codec '" + fourCharCodeString(codecType) + "'"};
  }
  if (width <= 0 || height <= 0) {
    return Error{statusCode(Status::invalidArgument), "the picture size must be positive"};
  }
  // The constructor is private, so every description exists only after these checks.
  return VideoFormatDescription(codecType, width, height);
}

}  // namespace vidlark::cmio
