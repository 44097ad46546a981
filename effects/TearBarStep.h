#pragma once

#include "platform/gfx/Image.h"

namespace vidlark::effects {

// A strip of the picture shifted sideways and brightened, laid back over the picture at a height that swings up
// and down: height f H (at least 4), centre (0.5 + 0.42 sin(v t + p)) H, content moved by d.
struct TearBar {
  double heightFraction = 0;  // f
  double angularRate = 0;     // v, radians per second
  double phase = 0;           // p
  double shift = 0;           // d, pixels to the right
};

inline constexpr TearBar kOldTVTearBar{0.022, 0.22, 0, 26};
inline constexpr TearBar kVHSFirstTearBar{0.03, 0.35, 0, 45};
inline constexpr TearBar kVHSSecondTearBar{0.012, 0.7, 2.1, -30};

// The bar's rectangle at t in a picture W x H: (0, c - h / 2, W, h).
gfx::Rect tearBarRect(const TearBar& bar, double width, double height, double time);

// The bar laid over `picture`: the picture clamped, moved by d, cut to the bar's rectangle, brightness 0.12 and
// contrast 1.2, over the picture.
gfx::Image applyTearBar(const gfx::Image& picture, const TearBar& bar, double width, double height, double time);

}  // namespace vidlark::effects
