#pragma once

#include <cstddef>
#include <cstdint>

namespace vidlark::extension {

// The picture sent while no fresh frame exists: RGB 0.12, 0.12, 0.14, opaque, as B, G, R, A bytes.
inline constexpr std::uint8_t kFillBlue = 36;
inline constexpr std::uint8_t kFillGreen = 31;
inline constexpr std::uint8_t kFillRed = 31;
inline constexpr std::uint8_t kFillAlpha = 255;

// Paints width x height BGRA pixels; bytes past each row's pixels (padding) are left as they are.
void fillWithDarkGrey(std::uint8_t* base, int width, int height, std::size_t bytesPerRow);

}  // namespace vidlark::extension
