#pragma once

#include <memory>

#include "platform/cmio/Error.h"
#include "platform/cmio/MediaTime.h"
#include "platform/cmio/PixelBuffer.h"
#include "platform/cmio/VideoFormatDescription.h"

namespace vidlark::cmio {

struct SampleTiming {
  MediaTime duration = MediaTime::invalid();
  MediaTime presentationTimeStamp = MediaTime::invalid();
  MediaTime decodeTimeStamp = MediaTime::invalid();
};

// One picture on its way to clients: the pixel buffer (shared, not copied), its format and its timing.
class SampleBuffer {
 public:
  // The data is ready at once. Fails when there is no image buffer or it does not match the format description.
  static Result<SampleBuffer> createReadyWithImageBuffer(std::shared_ptr<PixelBuffer> imageBuffer,
                                                         const VideoFormatDescription& formatDescription,
                                                         const SampleTiming& timing);

  const std::shared_ptr<PixelBuffer>& imageBuffer() const { return imageBuffer_; }
  const VideoFormatDescription& formatDescription() const { return formatDescription_; }
  const SampleTiming& timing() const { return timing_; }
  MediaTime presentationTimeStamp() const { return timing_.presentationTimeStamp; }

 private:
  SampleBuffer(std::shared_ptr<PixelBuffer> imageBuffer, const VideoFormatDescription& formatDescription,
               const SampleTiming& timing)
      : imageBuffer_(std::move(imageBuffer)), formatDescription_(formatDescription), timing_(timing) {}

  std::shared_ptr<PixelBuffer> imageBuffer_;
  VideoFormatDescription formatDescription_;
  SampleTiming timing_;
};

}  // namespace vidlark::cmio
