#pragma once

#include <QPainter>
#include <QSizeF>

#include <vector>

#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/PreviewDrawing.h"

namespace vidlark::mainwindow {

// 22 snowflakes falling through the frame, each looping on its own period; a pure function of `time`.
struct SnowflakesOverlay {
  static constexpr int kCount = 22;
  static constexpr double kBlur = 0.6;

  double time = 0;

  // The flakes for a frame of `size`, in drawing order; none for an empty size.
  std::vector<PreviewParticle> particles(QSizeF size) const;
  // The softened white disc of every flake (they depend on the index only), made once and reused.
  static std::vector<Sprite> sprites();
  // Draws the flakes onto `painter` with the sprites made by sprites().
  void draw(QPainter& painter, QSizeF size, const std::vector<Sprite>& sprites) const;
};

}  // namespace vidlark::mainwindow
