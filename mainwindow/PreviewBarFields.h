#pragma once

#include <QString>

#include <optional>

#include "settings/LowerThirdTextAlignment.h"

namespace vidlark::mainwindow {

// What the preview hands to the bar view: the bar text it chose and the bar's stored look.
struct PreviewBarFields {
  QString text;
  QString barColorHex = QStringLiteral("188A8A");
  QString textColorHex = QStringLiteral("FFFFFF");
  double barOpacity = 1.0;
  LowerThirdTextAlignment alignment = LowerThirdTextAlignment::center;
  double scrollSpeed = 90.0;
  bool textShadowEnabled = true;
  std::optional<QString> placeholder;
  bool showBottomEdgeGradient = false;
  bool alwaysScroll = false;
  bool previewFrozen = false;

  friend bool operator==(const PreviewBarFields&, const PreviewBarFields&) = default;
};

}  // namespace vidlark::mainwindow
