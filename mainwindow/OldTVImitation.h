#pragma once

#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A hard grey picture with drifting dark bands, a torn colour strip sliding up and down and a vignette.
class OldTVImitation : public PreviewImitation {
 public:
  // The torn strip's move to the right, in points.
  static constexpr double kTearShift = 26;

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage grey_;
  QImage strip_;
  QImage vignette_;
};

}  // namespace vidlark::mainwindow
