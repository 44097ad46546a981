/*
 * Fills a BGRA buffer with one solid colour. It writes the first row pixel by pixel, then copies
 * that row down each bytesPerRow stride.
 */
#include "extension/FrameFill.h"

#include <cstring>

namespace vidlark::extension {

void fillWithDarkGrey(std::uint8_t* base, int width, int height, std::size_t bytesPerRow) {
  if (base == nullptr || width <= 0 || height <= 0) {
    return;
  }
  const std::uint8_t pixel[4] = {kFillBlue, kFillGreen, kFillRed, kFillAlpha};
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (std::size_t x = 0; x < rowBytes; x += 4) {
    std::memcpy(base + x, pixel, 4);
  }
  // Later rows are copied from row 0, so bytesPerRow must be at least width × 4.
  for (int y = 1; y < height; ++y) {
    std::memcpy(base + static_cast<std::size_t>(y) * bytesPerRow, base, rowBytes);
  }
}

}  // namespace vidlark::extension
