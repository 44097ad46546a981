#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/cmio/YuyvConverter.h"

namespace vidlark::cmio {
namespace {

struct Rgb {
  int r, g, b;
};

// The BT.601 limited-range definition in real numbers, independent of the fixed-point code.
double referenceY(Rgb c) {
  return 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255.0;
}
double referenceCb(Rgb c) {
  return 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255.0;
}
double referenceCr(Rgb c) {
  return 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255.0;
}

std::vector<std::uint8_t> bgraRow(const std::vector<Rgb>& pixels) {
  std::vector<std::uint8_t> row;
  for (const Rgb& c : pixels) {
    row.insert(row.end(),
               {static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.r), 255});
  }
  return row;
}

TEST(YuyvConverterTest, ColourBarsMatchTheStandardWithinOneStep) {
  // Pairs of equal pixels, so each pair's chroma is that colour's own.
  const std::vector<Rgb> bars = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},   {255, 0, 255},
                                 {255, 0, 0},     {0, 0, 255},   {0, 0, 0},     {128, 64, 32}, {17, 200, 99}};
  std::vector<Rgb> pixels;
  for (const Rgb& c : bars) {
    pixels.push_back(c);
    pixels.push_back(c);
  }
  const auto source = bgraRow(pixels);
  std::vector<std::uint8_t> yuyv(pixels.size() * 2);
  convertBgraToYuyv(source.data(), source.size(), yuyv.data(), yuyv.size(), static_cast<int>(pixels.size()), 1);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "bar " << i);
    const std::uint8_t* out = &yuyv[i * 4];
    EXPECT_NEAR(out[0], referenceY(bars[i]), 1.0);
    EXPECT_NEAR(out[2], referenceY(bars[i]), 1.0);
    // The conversion's chroma truncates where the exact value would round: one step from the rounded reference.
    EXPECT_LE(std::abs(out[1] - std::lround(referenceCb(bars[i]))), 1);
    EXPECT_LE(std::abs(out[3] - std::lround(referenceCr(bars[i]))), 1);
  }
  // The range ends are exact: black is 16/128/128, white 235/128/128.
  EXPECT_EQ((std::vector<std::uint8_t>(yuyv.begin(), yuyv.begin() + 4)),
            (std::vector<std::uint8_t>{235, 128, 235, 128}));
  EXPECT_EQ((std::vector<std::uint8_t>(yuyv.begin() + 28, yuyv.begin() + 32)),
            (std::vector<std::uint8_t>{16, 128, 16, 128}));
}

TEST(YuyvConverterTest, PairsShareTheirAverageChromaAndRowsHonourTheirStrides) {
  // Two rows of one black-white pair, each source row padded with junk that must not be read.
  const std::size_t sourceStride = 8 + 8;
  std::vector<std::uint8_t> source(sourceStride * 2, 0x77);
  const std::vector<std::uint8_t> pair = {0, 0, 0, 255, 255, 255, 255, 255};  // black, white
  std::copy(pair.begin(), pair.end(), source.begin());
  const std::vector<std::uint8_t> redBlue = {0, 0, 255, 255, 255, 0, 0, 255};  // red, blue
  std::copy(redBlue.begin(), redBlue.end(), source.begin() + sourceStride);

  const std::size_t destinationStride = 4 + 4;
  std::vector<std::uint8_t> yuyv(destinationStride * 2, 0xAA);
  convertBgraToYuyv(source.data(), sourceStride, yuyv.data(), destinationStride, 2, 2);

  EXPECT_EQ(yuyv[0], 16);
  EXPECT_EQ(yuyv[2], 235);
  EXPECT_NEAR(yuyv[1], 128, 1);  // grey between them has no colour
  EXPECT_NEAR(yuyv[3], 128, 1);
  for (std::size_t i = 4; i < 8; ++i) {
    EXPECT_EQ(yuyv[i], 0xAA) << "destination padding is left alone";
  }
  const Rgb average{128, 0, 128};  // of red and blue, in RGB before encoding
  EXPECT_NEAR(yuyv[destinationStride + 1], referenceCb(average), 1.0);
  EXPECT_NEAR(yuyv[destinationStride + 3], referenceCr(average), 1.0);
  EXPECT_NEAR(yuyv[destinationStride + 0], referenceY({255, 0, 0}), 1.0);
  EXPECT_NEAR(yuyv[destinationStride + 2], referenceY({0, 0, 255}), 1.0);
}

TEST(YuyvConverterTest, TwoThreadsGiveTheBytesOfOne) {
  // Heights that split evenly, unevenly and not at all, with padded strides whose padding must stay as it was; the
  // same converter frame after frame, as the loopback output uses it: on a helper of its own, on one it is given
  // (and shares), and on none (the caller's thread alone).
  YuyvConverter own;
  const auto shared = std::make_shared<dispatch::HelperThread>();
  YuyvConverter given(shared), other(shared), alone(nullptr);
  for (auto [converter, name] : {std::pair{&own, "own"}, {&given, "given"}, {&other, "shared"}, {&alone, "none"}}) {
    for (int height : {1, 2, 3, 7, 720}) {
      SCOPED_TRACE(::testing::Message() << "height " << height << ", helper " << name);
      constexpr int kWidth = 10;
      const std::size_t sourceStride = kWidth * 4 + 12, destinationStride = kWidth * 2 + 6;
      std::vector<std::uint8_t> source(sourceStride * static_cast<std::size_t>(height));
      for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i * 37 + i / 97);
      std::vector<std::uint8_t> one(destinationStride * static_cast<std::size_t>(height), 0xAA), two(one);
      convertBgraToYuyv(source.data(), sourceStride, one.data(), destinationStride, kWidth, height);
      for (int frame = 0; frame < 3; ++frame) {
        std::fill(two.begin(), two.end(), 0xAA);
        converter->convert(source.data(), sourceStride, two.data(), destinationStride, kWidth, height);
        ASSERT_EQ(two, one) << "frame " << frame;
      }
    }
  }
}

}  // namespace
}  // namespace vidlark::cmio
