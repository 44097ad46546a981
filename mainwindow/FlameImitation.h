#pragma once

#include <QImage>

#include <vector>

#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A warm, flickering picture with a glow rising from the bottom edge and embers.
class FlameImitation : public PreviewImitation {
 public:
  static constexpr double kOuterGlowHeight = 110;
  static constexpr double kCoreGlowHeight = 50;

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage picture_;
  QImage outerGlow_;
  QImage coreGlow_;
  QImage embers_;
  std::vector<Sprite> emberSprites_;
};

}  // namespace vidlark::mainwindow
