#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// Local Cable: the picture zoomed in slightly, faded and warm with a soft vignette, a yellow outlined station
// caption in the top-left corner, then softened, grained and striped with the scan bands.
gfx::Image applyCableAccess(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

// The caption's geometry on a layer of w x h at t (y up). Both rows are drawn filled and stroked in "Impact".
struct CableAccessCaptionLayout {
  double fontSize = 0;
  double strokeWidth = 0;
  QString stationText;        // "CH 3 • LOCAL ACCESS"
  QPointF stationBaseline;    // left end of the first row's baseline
  std::optional<QRectF> dot;  // the blinking dot's bounding square, in even seconds only
  QString liveText;           // "LIVE " and the time
  QPointF liveBaseline;
};
// The dot blinks: shown in even seconds of t.
bool cableAccessDotVisible(double time);
CableAccessCaptionLayout cableAccessCaptionLayout(double width, double height, double time, const QString& clockText);

// The caption layer with `clockText` as the time; null when the bitmap cannot be made.
QImage drawCableAccessHUD(double width, double height, double time, const QString& clockText);
// The caption layer with t formatted as "HH:mm:ss" in the user's time zone.
gfx::Image makeCableAccessHUD(double width, double height, double time);

extern const EffectDescriptor kCableAccessDescriptor;

}  // namespace vidlark::effects
