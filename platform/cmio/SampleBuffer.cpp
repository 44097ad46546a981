/*
 * Wraps a pixel buffer in a sample only when the buffer exists and its pixel format, width and
 * height equal those of the format description. For example, a 1280 x 720 buffer under a 1920 x
 * 1080 description is rejected with invalidMediaFormat.
 */
#include "platform/cmio/SampleBuffer.h"

#include "platform/cmio/Status.h"

namespace vidlark::cmio {

Result<SampleBuffer> SampleBuffer::createReadyWithImageBuffer(std::shared_ptr<PixelBuffer> imageBuffer,
                                                              const VideoFormatDescription& formatDescription,
                                                              const SampleTiming& timing) {
  if (!imageBuffer) {
    return Error{statusCode(Status::invalidArgument), "no image buffer"};
  }
  if (imageBuffer->pixelFormatType() != formatDescription.mediaSubType() ||
      imageBuffer->width() != formatDescription.width() || imageBuffer->height() != formatDescription.height()) {
    return Error{statusCode(Status::invalidMediaFormat), "the image buffer does not match the format description"};
  }
  // The buffer pointer is moved into the sample, so the pixels are shared, not copied.
  return SampleBuffer(std::move(imageBuffer), formatDescription, timing);
}

}  // namespace vidlark::cmio
