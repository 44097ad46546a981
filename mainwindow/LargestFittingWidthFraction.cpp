/*
 * Works out how wide the floating image may be, as a fraction of the frame width, so that its
 * height just fits the room left for it.
 */
#include "mainwindow/LargestFittingWidthFraction.h"

#include <algorithm>

namespace vidlark::mainwindow {

double largestFittingWidthFraction(const QSizeF& imageSize, bool lowerThirdEnabled, bool safeAreaEnabled,
                                   double current) {
  // The negated tests also send NaN sides to `current`.
  if (!(imageSize.width() > 0) || !(imageSize.height() > 0)) {
    return current;
  }
  double available = 672.0;
  if (lowerThirdEnabled) {
    available = safeAreaEnabled ? 553.2 : 589.2;
  }
  const double ratio = imageSize.height() / imageSize.width();
  // A 500 x 1000 image has ratio 2, giving 672 / 2 / 1280 = 0.2625, which lies inside both bounds.
  const double fraction = std::min(available / ratio / 1280.0, 0.9625);
  return fraction < 0.15 ? 0.15 : fraction;
}

}  // namespace vidlark::mainwindow
