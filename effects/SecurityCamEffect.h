#pragma once

#include <QString>

#include "effects/EffectDescriptor.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// "Security Cam": a washed-out, cold blue-green surveillance picture under a vignette with a heads-up display in
// the top-left corner: "CAM 01", a blinking red dot with "REC", and the date and time of t in the user's zone.
// The display changes once a second: it is drawn then (through `maker`, see keptLayer) and kept in between.
gfx::Image applySecurityCam(const gfx::Image& picture, double time, KeptAssetMaker* maker = nullptr);

// Where the display's rows lie in a layer w x h (layer coordinates, y up; points are baseline starts).
struct SecurityCamHUDLayout {
  double fontSize = 0;  // 0.052 h
  double lineStep = 0;  // 1.35 font size
  double margin = 0;    // 0.0125 w, on both axes
  double top = 0;       // layer height - margin
  double camX = 0, camY = 0;
  double dotX = 0, dotY = 0, dotDiameter = 0;  // lower-left corner of the red dot's square
  double recX = 0, recY = 0;
  double dateX = 0, dateY = 0;
  double timeX = 0, timeY = 0;
};
SecurityCamHUDLayout securityCamHUDLayout(double width, double height);

// The recording indicator is lit for the whole seconds of t whose floor is even.
bool securityCamRecordingLit(double time);

// The display layer (Wi x Hi, lower-left corner at 0, 0); the empty image when it cannot be drawn.
gfx::Image makeSecurityCamHUD(double width, double height, const QString& dateText, const QString& timeText,
                              bool recOn);

extern const EffectDescriptor kSecurityCamDescriptor;

}  // namespace vidlark::effects
