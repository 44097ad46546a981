#pragma once

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "settings/OverlayPlacement.h"

namespace vidlark {

// The published frame, in image coordinates (origin bottom-left, y up, one unit per pixel).
inline constexpr double kFrameWidth = 1280;
inline constexpr double kFrameHeight = 720;
// Corner boxes keep this far from the frame's edges.
inline constexpr double kBoxMargin = 24;

// Scale-to-fill with centring: the picture covers 0, 0, W, H with its centre at (W / 2, H / 2); nothing is
// cropped, so a picture of another aspect ratio reaches beyond two edges. A picture of exactly W x H, and one with
// no area, is returned unchanged.
gfx::Image aspectFill(const gfx::Image& image, double width, double height);

// What the bar and the video-call safe area take from the frame, derived once per frame.
struct FrameLayout {
  bool barOn = false;
  bool safeAreaOn = false;
  double barReserve = 0;  // R: bar height plus the safe area below it, 0 without the bar
  double textLift = 0;    // the bar's text moves up by this inside the safe area
  double topInset = 0;    // T: the safe area at the top, with or without the bar
};
FrameLayout frameLayout(bool barOn, bool safeAreaOn);

// Lower-left corner of a box Wb x Hb in a corner, or centred above the bar reserve for the full-screen image.
gfx::Point cornerBoxOrigin(OverlayPlacement corner, double boxWidth, double boxHeight, const FrameLayout& layout);
gfx::Point fullScreenBoxOrigin(double boxWidth, double boxHeight, const FrameLayout& layout);

// A width fraction from the settings made safe to turn into pixels: not finite gives the fallback, and the value
// is held between 1 % and the whole frame width.
double saneWidthFraction(double fraction, double fallback);

}  // namespace vidlark
