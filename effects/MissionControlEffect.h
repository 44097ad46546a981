#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "effects/EffectDescriptor.h"
#include "effects/KeptFrames.h"
#include "platform/gfx/Image.h"

namespace vidlark::effects {

// One orbiting contact of the radar.
struct SatelliteContact {
  std::string_view name;
  double ring;          // fraction of the radar radius
  double angularSpeed;  // radians per second
  double startAngle;    // radians
  double baseSpeed;     // km/s
};
inline constexpr std::array<SatelliteContact, 3> satelliteContacts = {{
    {"RECON-1", 0.35, 0.1, 0.4, 7.6},
    {"COMSAT-4", 0.49, 0.07, 2.6, 6.9},
    {"ORBITER-9", 0.62, 0.05, 4.8, 5.4},
}};

// The sizes every item of the display derives from, for a frame of width x height at t with the bar reserve.
struct MissionControlMetrics {
  double width = 1;         // bitmap width, whole pixels
  double height = 1;        // bitmap height, whole pixels
  double textSize = 0;      // main text size
  double margin = 0;        // text margin
  double baseline = 0;      // lowest telemetry baseline
  double rowSpacing = 0;    // between telemetry baselines
  double pulse = 0;         // 0.5 to 1; scales almost every alpha
  double bracketArm = 0;    // frame-bracket arm
  double bracketInset = 0;  // frame-bracket inset
  double lockBase = 0;      // lock-bracket base width
  double radarRadius = 0;
  QRectF lock;  // the breathing lock rectangle (y up)
};
MissionControlMetrics missionControlMetrics(double width, double height, double time, double bottomInset);

// The readouts of one moment. Numbers always use a full stop as the decimal separator, whatever the locale.
struct MissionControlTexts {
  std::array<QString, 5> left;   // lowest row first
  std::array<QString, 5> right;  // lowest row first
  QString heartRate;
  QString clock;
  std::array<QString, 3> contactSpeeds;  // in the order of satelliteContacts
};
MissionControlTexts missionControlTexts(double time);

// printf's "%.Nf" in the C locale: the value rounded to `decimals` places with a full stop.
QString fixedPoint(double value, int decimals);
// The heading: trunc(11.3 t) remainder 360, with the sign of the dividend.
std::int64_t missionControlVector(double time);
// "T+HH:MM:SS" of t truncated to whole seconds; the hours wrap at 100.
QString missionElapsedTime(double time);

// The display's items in drawing order.
enum class HudItem {
  grid = 1,
  frameBrackets,
  lockBracket,
  lockLabels,
  leftColumn,
  rightColumn,
  heartRate,
  edgeTicks,
  radar,
  heartTrace,
  columnFrames,
  trackedObject,
  centreCross,
  clock,
  analyzing,
  progressBar,
  diagonals,
  dots,
  blinkDot,
  levelBars,
  lockLadder,
  border,
  risingScanLine,
  fallingScanLine,
  contacts,
  pings,
};

enum class HudFont {
  label,    // "Menlo-Bold" at f
  clock,    // "Menlo-Bold" at 1.3 f
  contact,  // "Menlo" at 0.62 f
};

// A translation to (x, y) followed by a rotation by `angle` radians (counter-clockwise, y up).
struct HudPlacement {
  double x = 0;
  double y = 0;
  double angle = 0;
};

// One drawing operation of the display, in display coordinates (origin bottom-left, y up). Every colour has the
// display's one hue (0.4, 1.0, 0.55) and differs only in alpha. A stroke draws its polylines, rectangles and
// ellipses as one path at `lineWidth` (butt caps, mitred joins); a fill fills them; a text draws `text` with its
// baseline starting at `origin`.
struct HudOp {
  enum class Kind { stroke, fill, text };
  HudItem item = HudItem::grid;
  Kind kind = Kind::stroke;
  double alpha = 0;
  double lineWidth = 1;
  std::vector<std::vector<QPointF>> polylines;
  std::vector<QRectF> rects;
  std::vector<QRectF> ellipses;
  std::optional<HudPlacement> placement;  // geometry is in this frame when set
  QString text;
  HudFont font = HudFont::label;
  double fontSize = 0;
  QPointF origin;
};

// The width of a text as the display aligns it: the width of its line's ink box in `font` at `pixelSize`.
using HudMeasure = std::function<double(HudFont font, double pixelSize, const QString& text)>;
HudMeasure missionControlMeasure();

// Everything the display draws at t, in order, for a frame of width x height with the bar reserve at the bottom.
std::vector<HudOp> missionControlDrawing(double width, double height, double time, double bottomInset,
                                         const HudMeasure& measure);

struct StrokeCoverage;

// The still items, laid from their kept coverage: their geometry depends on the layer's size alone. Rectangles,
// ellipses and bent lines up to a pixel wide are stroked as they are (the raster engine treats their corners in
// ways a coverage per subpath does not give back exactly), and so is everything that moves.
bool isStillStroke(const HudOp& op);

// What Mission Control keeps from frame to frame: the pixels each still line of the display (grid, brackets,
// ticks, cross, diagonals, border) covers on a layer of one size, measured when first drawn. Only the lines'
// alpha pulses, so later frames lay the colour through the kept coverage instead of stroking them again.
class MissionControlStrokes : public KeptFrames {
 public:
  // The op's coverage on a width x height layer; null when the layer cannot be made or the stroke reaches past
  // the bounds its outline gives (it is then stroked as it stands).
  std::shared_ptr<const StrokeCoverage> coverageOf(const HudOp& op, int width, int height);

 private:
  std::deque<std::shared_ptr<const StrokeCoverage>> kept_;
};

// The display as a layer of W x H (transparent where nothing is drawn); null when the bitmap cannot be made.
// Without `strokes` every line is stroked; with them the still lines are laid from their kept coverage, which
// gives the same pixels.
QImage drawMissionControlHUD(double width, double height, double time, double bottomInset,
                             MissionControlStrokes* strokes = nullptr);
gfx::Image makeMissionControlHUD(double width, double height, double time, double bottomInset,
                                 MissionControlStrokes* strokes = nullptr);

// Mission Control: a dark green monochrome feed under the telemetry display, cropped to the input's extent.
gfx::Image applyMissionControl(const gfx::Image& picture, double time, double bottomInset,
                               MissionControlStrokes* strokes = nullptr);

extern const EffectDescriptor kMissionControlDescriptor;

}  // namespace vidlark::effects
