#pragma once

#include <vector>

#include "mainwindow/PreviewDrawing.h"
#include "mainwindow/PreviewImitation.h"

namespace vidlark::mainwindow {

// A slightly cooled picture with falling snowflakes.
class SnowImitation : public PreviewImitation {
 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  QImage cooled_;
  std::vector<Sprite> flakes_;
};

}  // namespace vidlark::mainwindow
