#pragma once

#include <QPainter>
#include <QSizeF>

#include <vector>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewDrawing.h"

namespace vidlark::mainwindow {

// 14 embers rising through the frame; a pure function of `time`.
struct FlameEmbersOverlay {
  static constexpr int kCount = 14;
  static constexpr double kBlur = 1.4;

  double time = 0;

  std::vector<PreviewParticle> particles(QSizeF size) const;
  static std::vector<Sprite> sprites();
  void draw(QPainter& painter, QSizeF size, const std::vector<Sprite>& sprites) const;
};

}  // namespace vidlark::mainwindow
