#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vidlark::media {

struct FrameRate {
  int numerator = 0;
  int denominator = 1;

  double value() const { return denominator > 0 ? static_cast<double>(numerator) / denominator : 0.0; }
  bool operator==(const FrameRate&) const = default;
};

// One picture size a camera offers, with the frame rates it reaches there. A size offered both uncompressed and
// as motion JPEG is one format: the session picks the encoding that gives the better rate.
struct CaptureFormat {
  int width = 0;
  int height = 0;
  std::vector<FrameRate> rawFrameRates;   // uncompressed, highest first
  std::vector<FrameRate> jpegFrameRates;  // motion JPEG, highest first

  std::int64_t pixelCount() const { return static_cast<std::int64_t>(width) * height; }
  // Every rate of either encoding, highest first, without repeats.
  std::vector<FrameRate> frameRates() const;
  bool operator==(const CaptureFormat&) const = default;
};

// Capture never runs faster than this; the extension publishes 30 frames a second.
inline constexpr int kMaxCaptureFrameRate = 30;

// How a session reads a format: the encoding and the device rate to ask for. The rate is the highest one not above
// the cap (the lowest offered when all are above it; the session then drops the surplus); uncompressed wins unless
// JPEG reaches a clearly higher rate. Nothing when the format lists no rate at all.
struct CaptureMode {
  bool jpeg = false;
  FrameRate rate;
  bool operator==(const CaptureMode&) const = default;
};
std::optional<CaptureMode> chooseCaptureMode(const CaptureFormat& format);

}  // namespace vidlark::media
