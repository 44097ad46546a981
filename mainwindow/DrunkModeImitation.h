#pragma once

#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A swaying, rotating, blurred picture with a ghost copy trailing it.
class DrunkModeImitation : public PreviewImitation {
 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage tinted_;
  BlurredPicture ghost_;
};

}  // namespace vidlark::mainwindow
