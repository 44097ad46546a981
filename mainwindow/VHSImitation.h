#pragma once

#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A wobbling, over-saturated picture with red and cyan fringes, drifting bands, a tracking bar and the blinking
// "▶ PLAY" / "12:00" display.
class VHSImitation : public PreviewImitation {
 public:
  // The fringes' sideways move in points.
  static constexpr double kFringeShift = 4;

  // The on-screen display layer (the same at every t).
  static QImage onScreenDisplay();

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage saturated_;
  QImage fringes_;
  QImage display_;
  // The frame handed out last, drawn into again once it is no longer shown.
  QImage frame_;
};

}  // namespace vidlark::mainwindow
