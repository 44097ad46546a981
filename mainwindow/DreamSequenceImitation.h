#pragma once

#include <vector>

#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A soft, hue-shifting, slowly breathing picture with a glow, four zoom echoes and six drifting orbs.
class DreamSequenceImitation : public PreviewImitation {
 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage picture_;
  // The glow and the echoes are heavily blurred, so they are kept and combined at half size.
  QImage glowHalf_;
  QImage echoHalf_;
  QImage vignette_;
  std::vector<Sprite> orbs_;
  // The tinted picture and the combined light of the last tick, drawn into again at the next.
  QImage softened_;
  QImage light_;
  // The frame handed out last, drawn into again once it is no longer shown.
  QImage frame_;
};

}  // namespace vidlark::mainwindow
