#pragma once

#include <QSizeF>

namespace vidlark::mainwindow {

// The width fraction at which the floating image, kept at its aspect ratio, is as tall as the room left for it in
// the 1280 x 720 frame: 672 high (24 above and below), less the 82.8 of the bar when it is on, less the 36 of the
// safe area when that is on too; at most 0.9625 (the width less both side margins), at least 0.15. An image
// without two sides above zero keeps `current`.
double largestFittingWidthFraction(const QSizeF& imageSize, bool lowerThirdEnabled, bool safeAreaEnabled,
                                   double current);

}  // namespace vidlark::mainwindow
