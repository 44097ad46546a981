#pragma once

#include <array>

#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A swaying, rotating, blurred picture with a ghost copy trailing it.
class DrunkModeImitation : public PreviewImitation {
 public:
  // From this sway blur (points) on, the picture and its ghost are laid together and blurred at half size: the
  // halving and the warp's upscale add about kHalfSizeBlurVariance (square points) of blur themselves, so the half
  // size blur is made smaller by that much and the result is as soft as the full-size blur.
  static constexpr double kHalfSizeFromBlur = 1.6;
  static constexpr double kHalfSizeBlurVariance = 0.75;
  // The transparent rims the blurs spread into: three times the largest blur at full size (below
  // kHalfSizeFromBlur) and at half size (0.5 * sqrt(4.3^2 - 0.75), about 2.1).
  static constexpr int kFullSizeMargin = 5;
  static constexpr int kHalfSizeMargin = 7;

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage composeFullSize(const DrunkSway& sway);
  QImage composeHalfSize(const DrunkSway& sway);

  QImage tinted_;
  BlurredPicture ghost_;
  QImage tintedHalf_;
  // The ghost halved after a shift of 0 or 1 pixels right (first index) and down (second), so that it is still
  // placed to the whole pixel of the full-size picture.
  std::array<std::array<QImage, 2>, 2> ghostHalves_;
  // The layers of the last tick, drawn into again at the next, and the frame handed out last, once it is free.
  QImage swaying_;
  QImage blurred_;
  QImage frame_;
};

}  // namespace vidlark::mainwindow
