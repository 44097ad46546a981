#pragma once

#include <QImage>
#include <QString>

#include "mainwindow/PreviewBarFields.h"
#include "settings/OverlayPlacement.h"

namespace vidlark::mainwindow {

// Everything the live preview draws from, read from the window's record at one moment.
struct LivePreviewInputs {
  // The bar and the video-call safe area.
  bool lowerThirdEnabled = false;
  bool safeAreaEnabled = false;
  // The floating image.
  bool overlayImageEnabled = true;
  bool borderEnabled = true;
  QString borderColorHex = QStringLiteral("188A8A");
  bool fancyModeEnabled = false;
  QImage overlayImage;  // null when there is none
  OverlayPlacement placement = OverlayPlacement::bottomRight;
  double widthFraction = 0.32;
  bool isFullScreen = false;
  // The effect and the effect preview switch.
  QString videoEffectRaw = QStringLiteral("none");
  bool showEffectPreview = true;
  // The library selection.
  bool isVideoSelected = false;
  QImage poster;  // the selected video's poster, null when there is none
  // The camera box over a selected video.
  bool videoCameraPiPEnabled = false;
  QString videoCameraPiPPlacementRaw = QStringLiteral("bottomRight");
  double videoCameraPiPWidthFraction = 0.26;
  // The bar view's fields, the bar text among them.
  PreviewBarFields bar;

  // The effect handed to the imitation: the stored one, or "none" while the effect preview is off.
  QString previewedEffectRaw() const { return showEffectPreview ? videoEffectRaw : QStringLiteral("none"); }
};

}  // namespace vidlark::mainwindow
