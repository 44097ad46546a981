#include "platform/cmio/YuyvConverter.h"

namespace vidlark::cmio {

namespace {

// Fixed-point BT.601 in 1/256 steps; the pair sums carry one more bit, hence the shift by 9 for chroma.
inline std::uint8_t luma(int r, int g, int b) {
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

inline std::uint8_t chromaBlue(int r2, int g2, int b2) {
  return static_cast<std::uint8_t>(((-38 * r2 - 74 * g2 + 112 * b2 + 256) >> 9) + 128);
}

inline std::uint8_t chromaRed(int r2, int g2, int b2) {
  return static_cast<std::uint8_t>(((112 * r2 - 94 * g2 - 18 * b2 + 256) >> 9) + 128);
}

}  // namespace

void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceBytesPerRow;
    std::uint8_t* out = destination + static_cast<std::size_t>(y) * destinationBytesPerRow;
    for (int x = 0; x + 1 < width; x += 2) {
      const int b0 = in[0], g0 = in[1], r0 = in[2];
      const int b1 = in[4], g1 = in[5], r1 = in[6];
      const int r2 = r0 + r1, g2 = g0 + g1, b2 = b0 + b1;
      out[0] = luma(r0, g0, b0);
      out[1] = chromaBlue(r2, g2, b2);
      out[2] = luma(r1, g1, b1);
      out[3] = chromaRed(r2, g2, b2);
      in += 8;
      out += 4;
    }
  }
}

}  // namespace vidlark::cmio
