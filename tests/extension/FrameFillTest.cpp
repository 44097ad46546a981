#include <gtest/gtest.h>

#include <vector>

#include "extension/FrameFill.h"

namespace vidlark::extension {
namespace {

TEST(FrameFillTest, PaintsEveryPixelAndLeavesRowPaddingAlone) {
  constexpr int width = 6;
  constexpr int height = 3;
  constexpr std::size_t bytesPerRow = width * 4 + 8;
  std::vector<std::uint8_t> buffer(bytesPerRow * height, 0xEE);
  fillWithDarkGrey(buffer.data(), width, height, bytesPerRow);
  for (int y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < bytesPerRow; ++x) {
      const std::uint8_t byte = buffer[y * bytesPerRow + x];
      if (x >= width * 4) {
        EXPECT_EQ(byte, 0xEE) << "padding at row " << y;
      } else {
        const std::uint8_t expected[4] = {36, 31, 31, 255};  // B, G, R, A of RGB 0.12, 0.12, 0.14
        EXPECT_EQ(byte, expected[x % 4]) << "row " << y << " byte " << x;
      }
    }
  }
  fillWithDarkGrey(nullptr, width, height, bytesPerRow);  // a buffer without memory is left as it is
}

}  // namespace
}  // namespace vidlark::extension
