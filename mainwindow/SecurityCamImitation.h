#pragma once

#include <QString>

#include "mainwindow/PreviewImitation.h"
#include "platform/text/Font.h"

namespace vidlark::mainwindow {

// A cold, tinted picture with a vignette and the "CAM 01" / record dot / "REC" / date / time readout in the
// top-left corner. Only the readout changes, once a second.
class SecurityCamImitation : public PreviewImitation {
 public:
  SecurityCamImitation();

  // The readout of moment t: its texts, and the dot on even seconds.
  static QImage readout(const text::Font& font, const QString& date, const QString& time, bool dot);

 protected:
  void prepare(const QImage& picture) override;
  QImage compose(double t) override;

 private:
  text::Font font_;
  QImage tinted_;
  QString readoutKey_;
  QImage readout_;
};

}  // namespace vidlark::mainwindow
