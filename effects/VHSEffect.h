#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// VHS: the picture softened and over-saturated, wobbling in two waves, its red and blue pulled apart, two tear
// bars, the scan bands, a blinking pixelated "▶ PLAY" with a "12:00" clock and a draining camcorder battery.
gfx::Image applyVHS(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

// The two-wave sideways wobble (not cropped), or the picture itself when the kernel is missing or gives nothing.
gfx::Image applyVHSWave(const gfx::Image& picture, double time);

// Red moved right and blue moved left by `offset`, green in place, screened back together (not cropped). Where
// the three copies overlap the picture is unchanged.
gfx::Image splitChannels(const gfx::Image& picture, double offset);

// The readout blinks: shown in the first half of every second.
bool vhsReadoutVisible(double time);

// White text set small (fontSize / scale in "Courier-Bold") so that it can be enlarged with hard pixel edges; a
// null image when it cannot be made.
QImage makePixelText(const QString& text, double fontSize, double scale);

// Where the enlarged play and clock images go on a layer of w x h (y up, lower-left corners), given the sizes of
// their pixel-text bitmaps: the play text five times, the clock three times its size, 6 pixels below it.
struct VHSReadoutLayout {
  QRectF play;
  QRectF clock;
};
VHSReadoutLayout vhsReadoutLayout(double width, double height, QSize playBitmap, QSize clockBitmap);

// The readout layer (top-left corner), enlarged without smoothing; null when the play text or the bitmap cannot
// be made.
QImage drawVHSReadout(double width, double height, const QString& playText, const QString& clockText);
gfx::Image makeVHSReadout(double width, double height, const QString& playText, const QString& clockText);

// Battery cells lit at t: 4 for the first 6 seconds of every 24, then 3, 2 and 1; never none.
int vhsBatteryLitCells(double time);

// The battery's geometry on a layer of w x h at t (y up): the body (its outline drawn inside it), the terminal on
// its right and the lit cells from the left.
struct VHSBatteryLayout {
  QRectF body;
  double lineWidth = 0;
  QRectF terminal;
  std::vector<QRectF> cells;
};
VHSBatteryLayout vhsBatteryLayout(double width, double height, double time);

// The battery layer (top-right corner); null when the bitmap cannot be made.
QImage drawBatteryIcon(double width, double height, double time);
gfx::Image makeBatteryIcon(double width, double height, double time);

extern const EffectDescriptor kVHSDescriptor;

}  // namespace vidlark::effects
