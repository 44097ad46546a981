/*
 * Defines the reference test pattern, converts its colours to BT.601 studio-range YUV, paints it
 * as BGRA for the writer and measures captured YUYV frames against it. patternAt is the one source
 * of each pixel's colour. paintPattern, compareWithPattern and classify all go through it, so the
 * painted and expected frames cannot drift apart. classify checks in turn for the fill, the exact
 * pattern and a loosely matching picture, each on a sparse grid of samples.
 */
#include "tests/e2e/TestPattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace vidlark::e2e {

namespace {

// Indexed by x / 160, so each of the eight bands spans 160 columns of the 1280-pixel width.
constexpr std::array<Bgr, 8> kBands = {{
    {255, 255, 255},  // white
    {0, 255, 255},    // yellow
    {255, 255, 0},    // cyan
    {0, 200, 0},      // green
    {200, 0, 200},    // magenta
    {0, 0, 220},      // red
    {230, 0, 0},      // blue
    {0, 0, 0},        // black
}};

int clampCode(double value) {
  return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

// A YUYV pair is laid out Y0 U Y1 V, and the luma deviation is the worse of the two Y bytes.
Deviation deviationAt(const std::uint8_t* pair, const Yuv& expected) {
  return {std::max(std::abs(pair[0] - expected.y), std::abs(pair[2] - expected.y)), std::abs(pair[1] - expected.u),
          std::abs(pair[3] - expected.v)};
}

void widen(Deviation& into, const Deviation& by) {
  into.y = std::max(into.y, by.y);
  into.u = std::max(into.u, by.u);
  into.v = std::max(into.v, by.v);
}

Deviation sampledDeviation(const std::uint8_t* yuyv, std::size_t bytesPerLine, const auto& expectedAt) {
  Deviation worst;
  // Samples every 12th row from 3 and every 14th column from 6, which is 60 rows by 91 columns, or
  // 5,460 pairs. pairX rounds down to the even column where a pair starts.
  for (int y = 3; y < kHeight; y += 12) {
    for (int x = 6; x < kWidth; x += 14) {
      const int pairX = x & ~1;
      widen(worst, deviationAt(yuyv + static_cast<std::size_t>(y) * bytesPerLine + pairX * 2, expectedAt(pairX, y)));
    }
  }
  return worst;
}

// The share of sampled pairs whose every code value is within `tolerance` of the pattern.
double shareNearPattern(const std::uint8_t* yuyv, std::size_t bytesPerLine, int tolerance) {
  int near = 0;
  int samples = 0;
  for (int y = 3; y < kHeight; y += 12) {
    for (int x = 6; x < kWidth; x += 14) {
      const int pairX = x & ~1;
      const Deviation deviation =
          deviationAt(yuyv + static_cast<std::size_t>(y) * bytesPerLine + pairX * 2, toStudioYuv(patternAt(pairX, y)));
      near += deviation.largest() <= tolerance ? 1 : 0;
      ++samples;
    }
  }
  return static_cast<double>(near) / samples;
}

}  // namespace

const char* frameKindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::grey:
      return "grey";
    case FrameKind::pattern:
      return "pattern";
    case FrameKind::picture:
      return "picture";
    case FrameKind::other:
      return "other";
  }
  return "other";
}

Bgr patternAt(int x, int y) {
  if (y < kHeight / 2) {
    return kBands[static_cast<std::size_t>(x / (kWidth / 8))];
  }
  // A ramp over 640 pairs, where x / 2 gives both pixels of a pair one level: x = 0 gives 0, x =
  // 640 gives 127 and x = 1279 gives 255.
  const auto level = static_cast<std::uint8_t>((x / 2) * 255 / (kWidth / 2 - 1));
  return {level, level, level};
}

Bgr fillColour() {
  // RGB 0.12, 0.12, 0.14 in bytes.
  return {36, 31, 31};
}

Yuv toStudioYuv(Bgr colour) {
  const double r = colour.red / 255.0;
  const double g = colour.green / 255.0;
  const double b = colour.blue / 255.0;
  // Worked example: white gives Y 235, U 128, V 128, and black gives 16, 128, 128.
  return {clampCode(16.0 + 65.481 * r + 128.553 * g + 24.966 * b),
          clampCode(128.0 - 37.797 * r - 74.203 * g + 112.0 * b),
          clampCode(128.0 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

void paintPattern(std::uint8_t* bgra) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Bgr colour = patternAt(x, y);
      std::uint8_t* pixel = bgra + (static_cast<std::size_t>(y) * kWidth + x) * 4;
      pixel[0] = colour.blue;
      pixel[1] = colour.green;
      pixel[2] = colour.red;
      pixel[3] = 255;
    }
  }
}

int Deviation::largest() const {
  return std::max({y, u, v});
}

// Unlike classify, this checks every pair of every row, so a single stray pair shows in the
// result.
Deviation compareWithPattern(const std::uint8_t* yuyv, std::size_t bytesPerLine) {
  Deviation worst;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; x += 2) {
      widen(worst,
            deviationAt(yuyv + static_cast<std::size_t>(y) * bytesPerLine + x * 2, toStudioYuv(patternAt(x, y))));
    }
  }
  return worst;
}

FrameKind classify(const std::uint8_t* yuyv, std::size_t bytesPerLine) {
  const Yuv grey = toStudioYuv(fillColour());
  // The fill is tested first, allowing 2 code values on every channel.
  if (sampledDeviation(yuyv, bytesPerLine, [&](int, int) { return grey; }).largest() <= 2) {
    return FrameKind::grey;
  }
  if (sampledDeviation(yuyv, bytesPerLine, [](int x, int y) { return toStudioYuv(patternAt(x, y)); }).largest() <= 2) {
    return FrameKind::pattern;
  }
  // Needs at least 4,914 of the 5,460 samples within kPictureTolerance on all three channels.
  if (shareNearPattern(yuyv, bytesPerLine, kPictureTolerance) >= 0.9) {
    return FrameKind::picture;
  }
  return FrameKind::other;
}

}  // namespace vidlark::e2e
