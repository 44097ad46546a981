#pragma once

#include <cstddef>
#include <cstdint>

namespace vidlark::cmio {

// BGRA (alpha ignored) to packed YUYV 4:2:2: BT.601 coefficients, limited range (Y 16..235, Cb/Cr 16..240), the
// encoding call programs assume for a webcam's YUYV. Each pair of pixels shares the chroma of their average.
// The width must be even.
void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height);

}  // namespace vidlark::cmio
