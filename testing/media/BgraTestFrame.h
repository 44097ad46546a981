#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/media/VideoFrame.h"

namespace vidlark::media {

// A picture of `width` x `height` BGRA pixels in packed rows that owns its bytes, for tests and benchmarks.
// `pixel(x, y)` gives the four bytes of a pixel (blue, green, red, alpha) as numbers, each taken modulo 256.
template <typename Pixel>
VideoFrame bgraTestFrame(int width, int height, Pixel pixel) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bytes->data() + (static_cast<std::size_t>(y) * width + x) * 4;
      const auto c = pixel(x, y);
      for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(c[i]);
      }
    }
  }
  VideoFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.data = bytes->data();
  frame.owner = std::move(bytes);
  return frame;
}

}  // namespace vidlark::media
