#include "platform/media/CaptureFormat.h"

#include <algorithm>

namespace vidlark::media {
namespace {

bool faster(const FrameRate& a, const FrameRate& b) {
  return a.value() > b.value();
}

// The best rate of one encoding under the cap, or the slowest when every rate is above it.
std::optional<FrameRate> bestRate(const std::vector<FrameRate>& rates) {
  std::optional<FrameRate> underCap;
  std::optional<FrameRate> slowest;
  for (const FrameRate& rate : rates) {
    if (rate.value() <= 0) {
      continue;
    }
    if (rate.value() <= kMaxCaptureFrameRate + 1e-6 && (!underCap || faster(rate, *underCap))) {
      underCap = rate;
    }
    if (!slowest || faster(*slowest, rate)) {
      slowest = rate;
    }
  }
  return underCap ? underCap : slowest;
}

// How good a rate is for us: anything at or above the cap is as good as the cap.
double usefulRate(const FrameRate& rate) {
  return std::min(rate.value(), static_cast<double>(kMaxCaptureFrameRate));
}

}  // namespace

std::vector<FrameRate> CaptureFormat::frameRates() const {
  std::vector<FrameRate> all = rawFrameRates;
  for (const FrameRate& rate : jpegFrameRates) {
    if (std::find(all.begin(), all.end(), rate) == all.end()) {
      all.push_back(rate);
    }
  }
  std::stable_sort(all.begin(), all.end(), faster);
  return all;
}

std::optional<CaptureMode> chooseCaptureMode(const CaptureFormat& format) {
  const std::optional<FrameRate> raw = bestRate(format.rawFrameRates);
  const std::optional<FrameRate> jpeg = bestRate(format.jpegFrameRates);
  if (raw && (!jpeg || usefulRate(*raw) >= usefulRate(*jpeg) - 0.5)) {
    return CaptureMode{false, *raw};
  }
  if (jpeg) {
    return CaptureMode{true, *jpeg};
  }
  return std::nullopt;
}

}  // namespace vidlark::media
