#pragma once

#include <cstddef>
#include <cstdint>

namespace vidlark::e2e {

// The known picture the end-to-end test sends through the frame bridge: eight colour bands over the top half (an
// order that shows a mirrored picture or swapped colour bytes), a grey ramp over the bottom half (it shows a flipped
// picture and any error in the luma scale). Colours change on even columns only, so every YUYV pair is one colour.
inline constexpr int kWidth = 1280;
inline constexpr int kHeight = 720;

struct Bgr {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
};

struct Yuv {
  int y = 0;
  int u = 0;
  int v = 0;
};

// What a frame on the node shows: the fill, the pattern as written through the frame bridge, the pattern as a
// camera picture composited by the application (see classify), or something else.
enum class FrameKind { grey, pattern, picture, other };
const char* frameKindName(FrameKind kind);

Bgr patternAt(int x, int y);
// The extension's fill colour (the dark grey it sends without a fresh frame).
Bgr fillColour();

// BT.601 studio range, the conversion a YUYV camera is read with; worked out here in floating point so that the
// test does not share the extension's converter.
Yuv toStudioYuv(Bgr colour);

// Paints the pattern as BGRA, 5,120 bytes per row.
void paintPattern(std::uint8_t* bgra);

// The largest difference of any code value between a YUYV frame and the pattern's YUYV.
struct Deviation {
  int y = 0;
  int u = 0;
  int v = 0;
  int largest() const;
};
Deviation compareWithPattern(const std::uint8_t* yuyv, std::size_t bytesPerLine);

// Grey or the pattern when a grid of samples is within one code value (plus one for rounding) of it; a picture when
// nine samples in ten are within kPictureTolerance of the pattern: a webcam's picture passes two colour conversions
// (the camera's YUYV, the composited BGRA) before it is YUYV again, and the application may draw over a corner.
inline constexpr int kPictureTolerance = 24;
FrameKind classify(const std::uint8_t* yuyv, std::size_t bytesPerLine);

}  // namespace vidlark::e2e
