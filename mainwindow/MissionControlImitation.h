#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

#include "mainwindow/PreviewImitation.h"
#include "platform/text/Font.h"

namespace vidlark::mainwindow {

// A green picture under a pulsing telemetry display: grid, lock bracket, sweep and rising lines, frame and the
// "T+" mission clock.
class MissionControlImitation : public PreviewImitation {
 public:
  MissionControlImitation();

  // The display colour.
  static QColor hudColor(double opacity = 1);

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  text::Font clockFont_;
  QImage tinted_;
  QImage grid_;
  QImage bracket_;
  QPoint bracketAt_;
  QString clockText_;
  QImage clock_;
};

}  // namespace vidlark::mainwindow
