#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace vidlark::mainwindow {

// The time- and size-dependent values of the effect imitations, as pure functions of the clock value t (seconds
// since 2001-01-01 UTC), the frame size and the element index. Sizes that are not positive give nothing to draw.

// x mod m with the sign of x (floating-point remainder).
double floatMod(double x, double m);

// A dark band or line: the rectangle and the opacity of its black fill.
struct PreviewBand {
  QRectF rect;
  double alpha = 0;
};
// The 16 drifting bands at t; their opacities run from base to base + span.
std::vector<PreviewBand> driftBands(QSizeF size, double t, double base, double span);
// The 16 fixed lines, 2 points high.
std::vector<PreviewBand> cableLines(QSizeF size);

// The phase in [0, 1) of a looping particle with seed s and period p at time T.
double particlePhase(double time, double seed, double period);

// A round particle: centre, radius and opacity.
struct PreviewParticle {
  QPointF centre;
  double radius = 0;
  double alpha = 0;
};

// The flame's brightness flicker.
double flameFlicker(double t);
// The outer and core glow opacities of the flame.
double flameOuterGlowOpacity(double t);
double flameCoreGlowOpacity(double t);

// The torn strip of the old TV: its height and the height of its centre.
double tearBandHeight(double height);
double tearBandCentreY(double height, double t);

// The sway of the drunk imitation: rotation in degrees, picture blur radius, the ghost's and the whole picture's
// moves (points right and down).
struct DrunkSway {
  double rotation = 0;
  double blur = 0;
  QPointF ghostOffset;
  QPointF offset;
};
DrunkSway drunkSway(double t);
inline constexpr double kDrunkScale = 1.14;

// The dream's zoom z, the scale of echo k (1 to 4) and the breathing of the whole picture.
double dreamZoom(double t);
double dreamEchoScale(double zoom, int k);
struct DreamDrift {
  double hueDegrees = 0;
  double rotation = 0;
  QPointF offset;
  double scale = 1;
};
DreamDrift dreamDrift(double t);
// Orb i (0 to 5): its centre in the frame and its hue in [0, 1).
struct DreamOrb {
  QPointF centre;
  double hue = 0;
};
DreamOrb dreamOrb(int index, QSizeF size, double t);

// The VHS wobble in degrees and its tracking bar's rectangle.
double vhsJitter(double t);
QRectF vhsTrackingBarRect(QSizeF size, double t);
// The VHS display shows in the first half of every second.
bool vhsDisplayVisible(double t);
// The record dot shows on even whole seconds.
bool recDotVisible(double t);

// Mission control: pulse, the sweep's and the rising line's fraction of the height, the frame's opacity.
struct MissionPulse {
  double pulse = 1;
  double sweep = 0;
  double rise = 1;
  double frameOpacity = 0;
};
MissionPulse missionPulse(double t);
// "T+HH:MM:SS" of the whole seconds since the reference date, hours modulo 100.
QString missionClockText(double t);

}  // namespace vidlark::mainwindow
