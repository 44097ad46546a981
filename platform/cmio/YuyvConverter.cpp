#include "platform/cmio/YuyvConverter.h"

#include <libyuv/convert_from_argb.h>

#include <algorithm>

namespace vidlark::cmio {

void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height) {
  // libyuv's "ARGB" is B, G, R, A in memory, and its YUY2 is YUYV with BT.601 limited-range coefficients; its
  // vector rows do the 1280 x 720 frame in a fraction of a millisecond.
  libyuv::ARGBToYUY2(source, static_cast<int>(sourceBytesPerRow), destination, static_cast<int>(destinationBytesPerRow),
                     width, height);
}

YuyvConverter::YuyvConverter() : YuyvConverter(std::make_shared<dispatch::HelperThread>()) {}

YuyvConverter::YuyvConverter(std::shared_ptr<dispatch::HelperThread> helper) : helper_(std::move(helper)) {}

void YuyvConverter::convert(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                            std::size_t destinationBytesPerRow, int width, int height) const {
  dispatch::inHalves(helper_.get(), static_cast<std::size_t>(std::max(height, 0)),
                     [&](std::size_t first, std::size_t count) {
                       convertBgraToYuyv(source + first * sourceBytesPerRow, sourceBytesPerRow,
                                         destination + first * destinationBytesPerRow, destinationBytesPerRow, width,
                                         static_cast<int>(count));
                     });
}

}  // namespace vidlark::cmio
