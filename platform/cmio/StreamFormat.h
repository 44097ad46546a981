#pragma once

#include <vector>

#include "platform/cmio/MediaTime.h"
#include "platform/cmio/VideoFormatDescription.h"

namespace vidlark::cmio {

// One format a stream offers: the picture format and the range of frame durations.
struct StreamFormat {
  VideoFormatDescription formatDescription;
  MediaTime minFrameDuration;
  MediaTime maxFrameDuration;
  std::vector<MediaTime> validFrameDurations;
};

}  // namespace vidlark::cmio
