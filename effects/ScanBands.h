#pragma once

#include <array>

#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One of the sixteen thin dark bands that drift up the picture and wrap around (Old TV, VHS, Local Cable).
struct ScanBand {
  double y = 0;      // lower edge in the layer, 0 <= y < layer height
  int height = 1;    // 1, 2 or 3 pixels
  double alpha = 0;  // of black, 0.05 to 0.15
};

inline constexpr int kScanBandCount = 16;

// Where the bands lie at t in a layer `layerHeight` pixels high (the layer's rounded height).
std::array<ScanBand, kScanBandCount> scanBandRows(int layerHeight, double time);

// The band layer: a transparent Wi x Hi layer (w and h rounded, at least 1) with the bands filled across its
// width, a band near the top cut at the top edge. Lower-left corner at (0, 0).
gfx::Image makeScanBands(double width, double height, double time);

// The same as makeScanBands(width, height, time) laid over `picture`, without a full-size layer: each band is laid
// over the picture on its own rows only (source-over is associative, so the result is the same).
gfx::Image layScanBands(const gfx::Image& picture, double width, double height, double time);

}  // namespace vidlark::effects
