#include "effects/MissionControlEffect.h"

#include <QColor>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numbers>

#include "platform/gfx/Filters.h"
#include "platform/text/LayerCanvas.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The display's one hue.
constexpr float kHueRed = 0.4f, kHueGreen = 1.0f, kHueBlue = 0.55f;

// A whole number of 64 bits from t (truncated); 0 for a value that is not finite or does not fit.
std::int64_t truncated(double value) {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole) || std::abs(whole) >= 9.2e18) {
    return 0;
  }
  return static_cast<std::int64_t>(whole);
}

std::int64_t floored(double value) {
  const double whole = std::floor(value);
  if (!std::isfinite(whole) || std::abs(whole) >= 9.2e18) {
    return 0;
  }
  return static_cast<std::int64_t>(whole);
}

double fract(double v) {
  return v - std::floor(v);
}

QString twoDigits(std::int64_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
  return QString::fromLatin1(buffer);
}

// Ticks running from the corners of `r` along its edges towards its inside, `length` long, one path:
// corners (minX, minY), (maxX, minY), (minX, maxY), (maxX, maxY).
void addCornerTicks(HudOp& op, const QRectF& r, double length) {
  const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
  op.polylines.push_back({{minX + length, minY}, {minX, minY}, {minX, minY + length}});
  op.polylines.push_back({{maxX - length, minY}, {maxX, minY}, {maxX, minY + length}});
  op.polylines.push_back({{minX + length, maxY}, {minX, maxY}, {minX, maxY - length}});
  op.polylines.push_back({{maxX - length, maxY}, {maxX, maxY}, {maxX, maxY - length}});
}

// Rectangles are kept y-up: QRectF's top() is the lower edge (minY) and bottom() the upper one (maxY).
QRectF rectYUp(double x, double y, double width, double height) {
  return QRectF(x, y, width, height);
}

HudOp stroke(HudItem item, double alpha, double width) {
  HudOp op;
  op.item = item;
  op.kind = HudOp::Kind::stroke;
  op.alpha = alpha;
  op.lineWidth = width;
  return op;
}

HudOp fill(HudItem item, double alpha) {
  HudOp op;
  op.item = item;
  op.kind = HudOp::Kind::fill;
  op.alpha = alpha;
  return op;
}

HudOp textOp(HudItem item, double alpha, const QString& text, HudFont font, double size, QPointF origin) {
  HudOp op;
  op.item = item;
  op.kind = HudOp::Kind::text;
  op.alpha = alpha;
  op.text = text;
  op.font = font;
  op.fontSize = size;
  op.origin = origin;
  return op;
}

}  // namespace

QString fixedPoint(double value, int decimals) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) {
    return QString();
  }
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::int64_t missionControlVector(double time) {
  return truncated(11.3 * time) % 360;
}

QString missionElapsedTime(double time) {
  const std::int64_t n = truncated(time);
  return QStringLiteral("T+") + twoDigits((n / 3600) % 100) + u':' + twoDigits((n / 60) % 60) + u':' +
         twoDigits(n % 60);
}

MissionControlTexts missionControlTexts(double time) {
  MissionControlTexts out;
  out.left = {
      QStringLiteral("CAM 01"),
      QStringLiteral("SIGNAL ") + fixedPoint(92 + 6 * std::sin(0.6 * time), 1),
      QStringLiteral("RANGE ") + fixedPoint(40 + 3 * std::sin(0.4 * time + 1.2), 1) + u'm',
      QStringLiteral("ORBIT ") + fixedPoint(128 + 4 * std::sin(0.5 * time + 2.0), 1),
      QStringLiteral("ALT ") + fixedPoint(408 + 12 * std::sin(0.35 * time + 0.6), 0) + QStringLiteral("km"),
  };
  char vector[32];
  std::snprintf(vector, sizeof vector, "%03lld", static_cast<long long>(missionControlVector(time)));
  out.right = {
      QStringLiteral("TELEMETRY"),
      QStringLiteral("VECTOR ") + QString::fromLatin1(vector) + QChar(0x00B0),
      QStringLiteral("COMMS ") + fixedPoint(60 + 20 * (0.5 + 0.5 * std::sin(0.9 * time)), 0) + u'%',
      QStringLiteral("STATUS NOMINAL"),
      QStringLiteral("UPLINK ACTIVE"),
  };
  out.heartRate = QStringLiteral("BIO ") + fixedPoint(70 + 8 * std::sin(1.3 * time), 0) + QStringLiteral(" BPM");
  out.clock = missionElapsedTime(time);
  for (std::size_t i = 0; i < satelliteContacts.size(); ++i) {
    const SatelliteContact& contact = satelliteContacts[i];
    out.contactSpeeds[i] =
        fixedPoint(contact.baseSpeed + 0.3 * std::sin(0.7 * time + contact.startAngle), 1) + QStringLiteral(" KM/S");
  }
  return out;
}

MissionControlMetrics missionControlMetrics(double width, double height, double time, double bottomInset) {
  MissionControlMetrics k;
  const QSize size = text::LayerCanvas::layerSize(width, height);
  k.width = size.width();
  k.height = size.height();
  k.textSize = 0.024 * height;
  k.margin = 0.0125 * width;
  k.baseline = k.margin + bottomInset;
  k.rowSpacing = 1.4 * k.textSize;
  k.pulse = 0.75 + 0.25 * std::sin(0.7 * time) * std::sin(2.3 * time);
  k.bracketArm = 0.045 * k.width;
  k.bracketInset = 0.018 * k.width;
  k.lockBase = 0.24 * k.width;
  k.radarRadius = 0.62 * std::min(k.width, k.height);
  const double breathe = 1 + 0.02 * std::sin(1.4 * time);
  const double lockWidth = k.lockBase * breathe, lockHeight = 0.44 * k.height * breathe;
  k.lock = rectYUp(k.width / 2 - lockWidth / 2, 0.56 * k.height - lockHeight / 2, lockWidth, lockHeight);
  return k;
}

namespace {

// The display's items of one moment, added in drawing order, one step per item.
class HudDrawing {
 public:
  HudDrawing(const MissionControlMetrics& metrics, double time, const HudMeasure& measure)
      : k_(metrics),
        time_(time),
        bright_(0.9 * metrics.pulse),
        dim_(0.28 * metrics.pulse),
        texts_(missionControlTexts(time)),
        measure_(measure) {}

  std::vector<HudOp> take() { return std::move(ops_); }

  void addGrid() {
    HudOp op = stroke(HudItem::grid, dim_, 1);
    for (int i = 1; i <= 5; ++i) {
      op.polylines.push_back({{i * k_.width / 6, 0}, {i * k_.width / 6, k_.height}});
      op.polylines.push_back({{0, i * k_.height / 6}, {k_.width, i * k_.height / 6}});
    }
    ops_.push_back(std::move(op));
  }

  // An outer and an inner L at each corner (top-left, top-right, bottom-left, bottom-right).
  void addFrameBrackets() {
    HudOp op = stroke(HudItem::frameBrackets, bright_, 2);
    const double arm = k_.bracketArm, inset = k_.bracketInset;
    const struct {
      double x, y, dx, dy;
    } corners[] = {{inset, k_.height - inset, 1, -1},
                   {k_.width - inset, k_.height - inset, -1, -1},
                   {inset, inset, 1, 1},
                   {k_.width - inset, inset, -1, 1}};
    for (const auto& corner : corners) {
      op.polylines.push_back(
          {{corner.x + corner.dx * arm, corner.y}, {corner.x, corner.y}, {corner.x, corner.y + corner.dy * arm}});
      const double innerX = corner.x + corner.dx * 0.4 * arm, innerY = corner.y + corner.dy * 0.4 * arm;
      op.polylines.push_back(
          {{innerX + corner.dx * 0.3 * arm, innerY}, {innerX, innerY}, {innerX, innerY + corner.dy * 0.3 * arm}});
    }
    ops_.push_back(std::move(op));
  }

  // The breathing lock bracket: corner ticks, then side ticks.
  void addLockBracket() {
    const QRectF& lock = k_.lock;
    HudOp ticks = stroke(HudItem::lockBracket, bright_, 1.5);
    addCornerTicks(ticks, lock, 0.16 * k_.lockBase);
    ops_.push_back(std::move(ticks));
    HudOp sides = stroke(HudItem::lockBracket, dim_, 1);
    const double midY = lock.center().y();
    sides.polylines.push_back({{lock.left() - 0.06 * k_.lockBase, midY}, {lock.left(), midY}});
    sides.polylines.push_back({{lock.right(), midY}, {lock.right() + 0.06 * k_.lockBase, midY}});
    ops_.push_back(std::move(sides));
  }

  void addLockLabels() {
    const QRectF& lock = k_.lock;
    const double size = k_.textSize;
    ops_.push_back(textOp(HudItem::lockLabels, bright_, QStringLiteral("LOCK"), HudFont::label, size,
                          {lock.center().x() - 1.1 * size, lock.bottom() + 0.6 * size}));
    ops_.push_back(textOp(HudItem::lockLabels, dim_, QStringLiteral("BIO OK"), HudFont::label, size,
                          {lock.center().x() - 1.6 * size, lock.top() - 1.4 * size}));
  }

  // The two telemetry columns, standing on the bar reserve; the right one aligned on its right end.
  void addTelemetryColumns() {
    for (int i = 0; i < 5; ++i) {
      ops_.push_back(textOp(HudItem::leftColumn, bright_, texts_.left[i], HudFont::label, k_.textSize,
                            {k_.margin, rowBaseline(i)}));
    }
    for (int i = 0; i < 5; ++i) {
      const double textWidth = measure_(HudFont::label, k_.textSize, texts_.right[i]);
      ops_.push_back(textOp(HudItem::rightColumn, bright_, texts_.right[i], HudFont::label, k_.textSize,
                            {k_.width - k_.margin - textWidth, rowBaseline(i)}));
    }
  }

  void addHeartRate() {
    const double textWidth = measure_(HudFont::label, k_.textSize, texts_.heartRate);
    ops_.push_back(textOp(HudItem::heartRate, dim_, texts_.heartRate, HudFont::label, k_.textSize,
                          {(k_.width - textWidth) / 2, k_.baseline}));
  }

  // Ticks along the bottom and the top edge, longer every fourth.
  void addEdgeTicks() {
    HudOp op = stroke(HudItem::edgeTicks, dim_, 1);
    for (int i = 0; i <= 24; ++i) {
      const double x = i * k_.width / 24, length = i % 4 == 0 ? 8 : 4;
      op.polylines.push_back({{x, 0}, {x, length}});
      op.polylines.push_back({{x, k_.height}, {x, k_.height - length}});
    }
    ops_.push_back(std::move(op));
  }

  // Two rings and the sweep, which reaches the full radius, beyond the outer ring.
  void addRadar() {
    const QPointF centre(k_.width / 2, k_.height / 2);
    HudOp rings = stroke(HudItem::radar, dim_, 1);
    for (double ring : {0.35, 0.62}) {
      const double r = ring * k_.radarRadius;
      rings.ellipses.push_back(rectYUp(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    }
    ops_.push_back(std::move(rings));
    const double angle = std::fmod(0.5 * time_, kTwoPi);
    HudOp sweep = stroke(HudItem::radar, 0.12 * k_.pulse, 1.5);
    sweep.polylines.push_back(
        {centre, {centre.x() + k_.radarRadius * std::cos(angle), centre.y() + k_.radarRadius * std::sin(angle)}});
    ops_.push_back(std::move(sweep));
  }

  // The trace above the heart rate, over the middle 30 % of the width.
  void addHeartTrace() {
    HudOp op = stroke(HudItem::heartTrace, 0.35 * k_.pulse, 1.2);
    const double traceY = k_.baseline + 1.6 * k_.textSize, traceX = (k_.width - 0.3 * k_.width) / 2;
    std::vector<QPointF> trace{{traceX, traceY}};
    for (int i = 0; i <= 60; ++i) {
      const double phase = 4 * time_ + 0.4 * i;
      trace.push_back({traceX + 0.3 * k_.width * i / 60, traceY + 3 * std::sin(phase) + 1.5 * std::sin(2.7 * phase)});
    }
    op.polylines.push_back(std::move(trace));
    ops_.push_back(std::move(op));
  }

  void addColumnFrames() {
    const double size = k_.textSize;
    HudOp op = stroke(HudItem::columnFrames, dim_, 1);
    op.rects.push_back(rectYUp(k_.margin - 0.5 * size, k_.baseline - 0.3 * size, 8 * size, 7.5 * size));
    op.rects.push_back(rectYUp(k_.width - k_.margin - 8 * size, k_.baseline - 0.3 * size, 8 * size, 7.5 * size));
    ops_.push_back(std::move(op));
  }

  // A square drawn by its corner ticks, and its label.
  void addTrackedObject() {
    const double side = 0.35 * k_.lockBase;
    const QRectF square = rectYUp(0.86 * k_.width - side / 2, 0.28 * k_.height - side / 2, side, side);
    HudOp op = stroke(HudItem::trackedObject, dim_, 1);
    addCornerTicks(op, square, 0.25 * side);
    ops_.push_back(std::move(op));
    ops_.push_back(textOp(HudItem::trackedObject, dim_, QStringLiteral("OBJ 2"), HudFont::label, k_.textSize,
                          {square.center().x() - k_.textSize, square.top() - 1.2 * k_.textSize}));
  }

  void addCentreCross() {
    const double halfArm = 0.35 * k_.textSize, midX = k_.width / 2, midY = k_.height / 2;
    HudOp op = stroke(HudItem::centreCross, dim_, 1);
    op.polylines.push_back({{midX - halfArm, midY}, {midX + halfArm, midY}});
    op.polylines.push_back({{midX, midY - halfArm}, {midX, midY + halfArm}});
    ops_.push_back(std::move(op));
  }

  // The elapsed-time clock, the status below it and the progress bar, all aligned on the clock's left end.
  void addMissionClock() {
    const double size = k_.textSize, clockSize = 1.3 * size;
    const double clockWidth = measure_(HudFont::clock, clockSize, texts_.clock);
    const double clockX = (k_.width - clockWidth) / 2, clockY = k_.height - k_.margin - 1.3 * size;
    ops_.push_back(textOp(HudItem::clock, bright_, texts_.clock, HudFont::clock, clockSize, {clockX, clockY}));
    ops_.push_back(textOp(HudItem::analyzing, dim_, QStringLiteral("ANALYZING"), HudFont::label, size,
                          {clockX, clockY - 1.3 * size}));
    HudOp outline = stroke(HudItem::progressBar, dim_, 1);
    outline.rects.push_back(rectYUp(clockX, clockY - 1.7 * size, clockWidth, 4));
    ops_.push_back(std::move(outline));
    HudOp done = fill(HudItem::progressBar, bright_);
    done.rects.push_back(rectYUp(clockX, clockY - 1.7 * size, std::fmod(0.15 * time_, 1.0) * clockWidth, 4));
    ops_.push_back(std::move(done));
  }

  // Two diagonal strokes inside opposite corners.
  void addDiagonals() {
    HudOp op = stroke(HudItem::diagonals, dim_, 1);
    const double length = 0.05 * k_.width, inset = k_.bracketInset, arm = k_.bracketArm;
    const double right = k_.width, top = k_.height;
    op.polylines.push_back(
        {{inset + 1.3 * arm, top - inset - 1.3 * arm}, {inset + 1.3 * arm + length, top - inset - 1.3 * arm - length}});
    op.polylines.push_back({{right - inset - 1.3 * arm, inset + 1.3 * arm},
                            {right - inset - 1.3 * arm - length, inset + 1.3 * arm + length}});
    ops_.push_back(std::move(op));
  }

  // Faint dots scattered anew every frame (their alpha is not pulsed).
  void addDots() {
    HudOp op = fill(HudItem::dots, 0.02);
    for (int i = 0; i < 80; ++i) {
      const double v = 3 * time_ + 91.7 * i;
      op.rects.push_back(rectYUp(fract(v) * k_.width, fract(7.13 * v) * k_.height, 1.5, 1.5));
    }
    ops_.push_back(std::move(op));
  }

  // On in even seconds.
  void addBlinkDot() {
    if (floored(time_) % 2 != 0) {
      return;
    }
    const double size = k_.textSize;
    HudOp op = fill(HudItem::blinkDot, bright_);
    op.ellipses.push_back(rectYUp(k_.margin, k_.height - k_.margin - 7.5 * size, 0.5 * size, 0.5 * size));
    ops_.push_back(std::move(op));
  }

  // Six bars above the left column, growing upwards.
  void addLevelBars() {
    const double size = k_.textSize;
    HudOp op = fill(HudItem::levelBars, 0.5 * k_.pulse);
    for (int i = 0; i < 6; ++i) {
      const double level = 0.3 + 0.7 * (0.5 + 0.5 * std::sin(3 * time_ + 0.8 * i));
      op.rects.push_back(
          rectYUp(k_.margin + 0.75 * size * i, k_.baseline + 7.4 * size, 0.5 * size, 1.8 * size * level));
    }
    ops_.push_back(std::move(op));
  }

  // Ladder ticks up both sides of the lock.
  void addLockLadder() {
    const QRectF& lock = k_.lock;
    HudOp op = stroke(HudItem::lockLadder, dim_, 1);
    for (int j = 1; j <= 7; ++j) {
      const double y = lock.top() + lock.height() * j / 8;
      op.polylines.push_back({{lock.left(), y}, {lock.left() + 0.056 * k_.lockBase, y}});
      op.polylines.push_back({{lock.right(), y}, {lock.right() - 0.056 * k_.lockBase, y}});
    }
    ops_.push_back(std::move(op));
  }

  // The frame border, breathing on its own.
  void addBorder() {
    HudOp op = stroke(HudItem::border, k_.pulse * (0.3 + 0.2 * (0.5 + 0.5 * std::sin(1.7 * time_))), 2);
    op.rects.push_back(rectYUp(1, 1, k_.width - 2, k_.height - 2));
    ops_.push_back(std::move(op));
  }

  // One line rising every 5 s and one falling every 9 s.
  void addScanLines() {
    HudOp rising = fill(HudItem::risingScanLine, 0.14 * k_.pulse);
    rising.rects.push_back(rectYUp(0, std::fmod(time_, 5.0) / 5 * k_.height, k_.width, 2));
    ops_.push_back(std::move(rising));
    HudOp falling = fill(HudItem::fallingScanLine, 0.08 * k_.pulse);
    falling.rects.push_back(rectYUp(0, k_.height - std::fmod(time_, 9.0) / 9 * k_.height, k_.width, 1));
    ops_.push_back(std::move(falling));
  }

  // The contacts on their rings: a small satellite turned along its orbit, its name and its speed.
  void addContacts() {
    for (std::size_t i = 0; i < satelliteContacts.size(); ++i) {
      addContact(satelliteContacts[i], texts_.contactSpeeds[i]);
    }
  }

  // Pings that flash in four sixth-grid points and the bottom centre, then fade.
  void addPings() {
    const struct {
      double phase, x, y;
    } pings[] = {{0, k_.width / 6, k_.height / 6},
                 {1.7, 5 * k_.width / 6, k_.height / 6},
                 {3.4, k_.width / 6, 5 * k_.height / 6},
                 {5.1, 5 * k_.width / 6, 5 * k_.height / 6},
                 {6.8, k_.width / 2, k_.height / 6}};
    for (const auto& ping : pings) {
      const double age = std::fmod(0.4 * time_ + ping.phase, 4.0);
      if (age < 0.6) {
        HudOp op = stroke(HudItem::pings, 0.5 * k_.pulse * (1 - age / 0.6), 1);
        const double r = 0.15 * k_.textSize;
        op.ellipses.push_back(rectYUp(ping.x - r, ping.y - r, 2 * r, 2 * r));
        ops_.push_back(std::move(op));
      }
    }
  }

 private:
  double rowBaseline(int row) const { return k_.baseline + row * k_.rowSpacing; }

  void addContact(const SatelliteContact& contact, const QString& speed) {
    const double angle = contact.angularSpeed * time_ + contact.startAngle;
    const double orbit = k_.radarRadius * contact.ring;
    const QPointF at(k_.width / 2 + orbit * std::cos(angle), k_.height / 2 + orbit * std::sin(angle));
    const HudPlacement placement{at.x(), at.y(), angle + std::numbers::pi / 2};
    const double side = 0.26 * k_.textSize;
    HudOp body = fill(HudItem::contacts, bright_);
    body.placement = placement;
    body.rects.push_back(rectYUp(-side / 2, -side / 2, side, side));
    ops_.push_back(std::move(body));
    HudOp panels = stroke(HudItem::contacts, dim_, 1);
    panels.placement = placement;
    panels.rects.push_back(rectYUp(-0.8 * side, -0.18 * side, 1.6 * side, 0.36 * side));
    ops_.push_back(std::move(panels));
    HudOp antenna = stroke(HudItem::contacts, dim_, 1);
    antenna.placement = placement;
    antenna.polylines.push_back({{0, 0.5 * side}, {0, 1.1 * side}});
    ops_.push_back(std::move(antenna));

    const double small = 0.62 * k_.textSize;
    const QString name = QString::fromLatin1(contact.name.data(), static_cast<qsizetype>(contact.name.size()));
    ops_.push_back(textOp(HudItem::contacts, bright_, name, HudFont::contact, small,
                          {at.x() - measure_(HudFont::contact, small, name) / 2, at.y() - 0.85 * k_.textSize}));
    ops_.push_back(textOp(HudItem::contacts, dim_, speed, HudFont::contact, small,
                          {at.x() - measure_(HudFont::contact, small, speed) / 2, at.y() - 1.35 * k_.textSize}));
  }

  const MissionControlMetrics& k_;
  const double time_;
  const double bright_;  // alpha of the bright green
  const double dim_;     // alpha of the dim green
  const MissionControlTexts texts_;
  const HudMeasure& measure_;
  std::vector<HudOp> ops_;
};

}  // namespace

std::vector<HudOp> missionControlDrawing(double width, double height, double time, double bottomInset,
                                         const HudMeasure& measure) {
  // The compositor never passes such values; they draw as t = 0 and no reserve rather than as garbage.
  if (!std::isfinite(time)) {
    time = 0;
  }
  if (!std::isfinite(bottomInset)) {
    bottomInset = 0;
  }
  if (!std::isfinite(width) || !std::isfinite(height)) {
    width = height = 0;
  }
  const MissionControlMetrics metrics = missionControlMetrics(width, height, time, bottomInset);
  HudDrawing hud(metrics, time, measure);
  hud.addGrid();
  hud.addFrameBrackets();
  hud.addLockBracket();
  hud.addLockLabels();
  hud.addTelemetryColumns();
  hud.addHeartRate();
  hud.addEdgeTicks();
  hud.addRadar();
  hud.addHeartTrace();
  hud.addColumnFrames();
  hud.addTrackedObject();
  hud.addCentreCross();
  hud.addMissionClock();
  hud.addDiagonals();
  hud.addDots();
  hud.addBlinkDot();
  hud.addLevelBars();
  hud.addLockLadder();
  hud.addBorder();
  hud.addScanLines();
  hud.addContacts();
  hud.addPings();
  return hud.take();
}

namespace {

const char* fontName(HudFont font) {
  return font == HudFont::contact ? "Menlo" : "Menlo-Bold";
}

QColor hue(double alpha) {
  return QColor::fromRgbF(kHueRed, kHueGreen, kHueBlue, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

// The still lines of the display (the grid, the frame brackets, the edge ticks, the centre cross, the diagonals,
// the border) cover the same pixels in every frame of one size and only their alpha pulses, yet stroking them is most
// of the display's drawing time. So each is stroked once in opaque white, which leaves its coverage of each pixel as
// alpha, and every frame lays the pulsing colour through that coverage with the raster engine's own source-over
// arithmetic, which gives the very pixels that stroking it gives. Lines up to a pixel wide are laid one subpath
// after another, as the engine draws them; wider ones as one outline.
}  // namespace

struct PartCoverage {
  std::vector<std::uint32_t> pixels;  // index into the layer, top row first
  std::vector<std::uint8_t> amounts;  // 1 to 255
};
struct StrokeCoverage {
  int width = 0;
  int height = 0;
  double lineWidth = 0;
  std::vector<std::vector<QPointF>> polylines;
  std::vector<QRectF> rects;
  std::vector<QRectF> ellipses;
  std::vector<PartCoverage> parts;

  bool covers(const HudOp& op, int w, int h) const {
    return width == w && height == h && lineWidth == op.lineWidth && polylines == op.polylines && rects == op.rects &&
           ellipses == op.ellipses;
  }
};

namespace {

QPainterPath pathOf(const HudOp& op) {
  QPainterPath path;
  for (const auto& line : op.polylines) {
    if (line.empty()) {
      continue;
    }
    path.moveTo(line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
      path.lineTo(line[i]);
    }
  }
  for (const QRectF& r : op.rects) {
    path.addRect(r);
  }
  for (const QRectF& e : op.ellipses) {
    path.addEllipse(e);
  }
  return path;
}

QPen hudPen(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
}

// The op's parts in the order they are drawn: each subpath of a line up to a pixel wide, or the whole outline.
std::vector<HudOp> partsOf(const HudOp& op) {
  if (op.lineWidth > 1) {
    return {op};
  }
  std::vector<HudOp> parts;
  auto part = [&] {
    HudOp one;
    one.lineWidth = op.lineWidth;
    return one;
  };
  for (const auto& line : op.polylines) {
    parts.push_back(part());
    parts.back().polylines.push_back(line);
  }
  for (const QRectF& r : op.rects) {
    parts.push_back(part());
    parts.back().rects.push_back(r);
  }
  for (const QRectF& e : op.ellipses) {
    parts.push_back(part());
    parts.back().ellipses.push_back(e);
  }
  return parts;
}

std::shared_ptr<const StrokeCoverage> measureCoverage(const HudOp& op, int width, int height) {
  auto coverage = std::make_shared<StrokeCoverage>();
  coverage->width = width;
  coverage->height = height;
  coverage->lineWidth = op.lineWidth;
  coverage->polylines = op.polylines;
  coverage->rects = op.rects;
  coverage->ellipses = op.ellipses;
  // One canvas for all parts: each part is stroked, read back and wiped inside its own stroked outline's bounds
  // (plus a pixel of antialiasing), so a part costs its size rather than a whole layer.
  text::LayerCanvas canvas(width, height);
  if (!canvas.isValid()) {
    return nullptr;
  }
  QPainter& painter = canvas.painter();
  const QRect layer(0, 0, width, height);
  for (const HudOp& part : partsOf(op)) {
    const QPainterPath path = pathOf(part);
    const QPen pen = hudPen(Qt::white, op.lineWidth);
    painter.strokePath(path, pen);
    QPainterPathStroker stroker(pen);
    const QRect touched =
        painter.transform().mapRect(stroker.createStroke(path).boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2) &
        layer;
    PartCoverage& covered = coverage->parts.emplace_back();
    for (int y = touched.top(); y <= touched.bottom(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(canvas.pixels() + y * canvas.stride());
      for (int x = touched.left(); x <= touched.right(); ++x) {
        if (const int amount = qAlpha(row[x]); amount > 0) {
          covered.pixels.push_back(static_cast<std::uint32_t>(y * width + x));
          covered.amounts.push_back(static_cast<std::uint8_t>(amount));
          row[x] = 0;
        }
      }
    }
  }
  // Anything left was drawn outside the bounds read: the coverage would be incomplete, so the op is stroked instead.
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.pixels() + y * canvas.stride());
    if (std::any_of(row, row + width, [](QRgb pixel) { return pixel != 0; })) {
      return nullptr;
    }
  }
  return coverage;
}

// x * a / 255 on each byte, rounded as the raster engine rounds.
std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
  std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
  t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
  t &= 0x00ff00ff00ff00ffULL;
  return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
}

// Lays `colour` through the kept coverage onto the canvas, as the raster engine's source-over of a solid colour.
void layCoverage(text::LayerCanvas& canvas, const StrokeCoverage& coverage, const QColor& colour) {
  const std::uint32_t premultiplied = colour.rgba64().premultiplied().toArgb32();
  std::uint8_t* bits = canvas.pixels();
  const qsizetype stride = canvas.stride();
  for (const PartCoverage& part : coverage.parts) {
    for (std::size_t i = 0; i < part.pixels.size(); ++i) {
      const std::uint32_t index = part.pixels[i];
      auto* pixel = reinterpret_cast<std::uint32_t*>(bits + (index / coverage.width) * stride) + index % coverage.width;
      const std::uint32_t amount = part.amounts[i];
      const std::uint32_t source = amount == 255 ? premultiplied : byteMul(premultiplied, amount);
      *pixel = source + byteMul(*pixel, 255 - qAlpha(source));
    }
  }
}

}  // namespace

bool isStillStroke(const HudOp& op) {
  if (op.kind != HudOp::Kind::stroke || op.placement) {
    return false;
  }
  switch (op.item) {
    case HudItem::grid:
    case HudItem::frameBrackets:
    case HudItem::edgeTicks:
    case HudItem::centreCross:
    case HudItem::diagonals:
    case HudItem::border:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<const StrokeCoverage> MissionControlStrokes::coverageOf(const HudOp& op, int width, int height) {
  for (const auto& coverage : kept_) {
    if (coverage->covers(op, width, height)) {
      return coverage;
    }
  }
  auto coverage = measureCoverage(op, width, height);
  if (coverage) {
    // Enough for every still item at a few layer sizes; a size change leaves the old ones to age out.
    if (kept_.size() >= 40) {
      kept_.pop_front();
    }
    kept_.push_back(coverage);
  }
  return coverage;
}

HudMeasure missionControlMeasure() {
  return [](HudFont font, double pixelSize, const QString& text) {
    return text::TextLine(text::Font::named(fontName(font), pixelSize), text).opticalBounds().width;
  };
}

QImage drawMissionControlHUD(double width, double height, double time, double bottomInset,
                             MissionControlStrokes* strokes) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const double textSize = 0.024 * height;
  // The three faces of the display, made once for the call.
  const text::Font fonts[] = {text::Font::named(fontName(HudFont::label), textSize),
                              text::Font::named(fontName(HudFont::clock), 1.3 * textSize),
                              text::Font::named(fontName(HudFont::contact), 0.62 * textSize)};
  auto fontFor = [&](HudFont font) -> const text::Font& { return fonts[static_cast<int>(font)]; };
  const HudMeasure measure = [&](HudFont font, double, const QString& text) {
    return text::TextLine(fontFor(font), text).opticalBounds().width;
  };

  QPainter& painter = canvas.painter();
  for (const HudOp& op : missionControlDrawing(width, height, time, bottomInset, measure)) {
    if (strokes && isStillStroke(op)) {
      if (const auto coverage = strokes->coverageOf(op, canvas.width(), canvas.height())) {
        layCoverage(canvas, *coverage, hue(op.alpha));
        continue;
      }
    }
    if (op.kind == HudOp::Kind::text) {
      text::TextStyle style;
      style.fill = hue(op.alpha);
      canvas.drawLine(text::TextLine(fontFor(op.font), op.text), op.origin, style);
      continue;
    }
    painter.save();
    if (op.placement) {
      painter.translate(op.placement->x, op.placement->y);
      painter.rotate(op.placement->angle * 180 / std::numbers::pi);
    }
    const QPainterPath path = pathOf(op);
    if (op.kind == HudOp::Kind::fill) {
      painter.fillPath(path, hue(op.alpha));
    } else {
      painter.strokePath(path, hudPen(hue(op.alpha), op.lineWidth));
    }
    painter.restore();
  }
  return canvas.finish();
}

gfx::Image makeMissionControlHUD(double width, double height, double time, double bottomInset,
                                 MissionControlStrokes* strokes) {
  return gfx::Image::fromQImage(drawMissionControlHUD(width, height, time, bottomInset, strokes));
}

gfx::Image applyMissionControl(const gfx::Image& picture, double time, double bottomInset,
                               MissionControlStrokes* strokes) {
  const gfx::Rect e = picture.extent();
  const gfx::Image graded = gfx::filters::colorMonochrome(
      gfx::filters::colorControls(picture, {.saturation = 0.1, .brightness = -0.08, .contrast = 1.2}),
      {.color = {0.3, 1.0, 0.5}, .intensity = 0.8});
  const double width = e.isNull() ? 0 : e.width, height = e.isNull() ? 0 : e.height;
  return makeMissionControlHUD(width, height, time, bottomInset, strokes).compositedOver(graded).cropped(e);
}

constexpr EffectDescriptor kMissionControlDescriptor{
    .effect = VideoEffect::missionControl,
    .rawValue = "missionControl",
    .displayName = "Mission Control",
    .symbolName = "viewfinder",
    .render =
        [](const gfx::Image& picture, const EffectFrame& frame) {
          return applyMissionControl(picture, frame.time, frame.bottomInset,
                                     static_cast<MissionControlStrokes*>(frame.kept));
        },
    .makeKeptFrames = makeKept<MissionControlStrokes>,
};

}  // namespace vidlark::effects
