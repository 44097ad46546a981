#include "effects/MissionControlEffect.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/gfx/Filter.h"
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
  k.W = size.width();
  k.H = size.height();
  k.f = 0.024 * height;
  k.m = 0.0125 * width;
  k.y0 = k.m + bottomInset;
  k.s = 1.4 * k.f;
  k.p = 0.75 + 0.25 * std::sin(0.7 * time) * std::sin(2.3 * time);
  k.L = 0.045 * k.W;
  k.c = 0.018 * k.W;
  k.b = 0.24 * k.W;
  k.R = 0.62 * std::min(k.W, k.H);
  const double breathe = 1 + 0.02 * std::sin(1.4 * time);
  const double lockWidth = k.b * breathe, lockHeight = 0.44 * k.H * breathe;
  k.lock = rectYUp(k.W / 2 - lockWidth / 2, 0.56 * k.H - lockHeight / 2, lockWidth, lockHeight);
  return k;
}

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
  const MissionControlMetrics k = missionControlMetrics(width, height, time, bottomInset);
  const double W = k.W, H = k.H, f = k.f, m = k.m, y0 = k.y0, s = k.s, p = k.p, L = k.L, c = k.c, b = k.b, R = k.R;
  const double A = 0.9 * p, B = 0.28 * p;
  const MissionControlTexts texts = missionControlTexts(time);
  std::vector<HudOp> ops;

  // 1. Grid of sixths.
  {
    HudOp op = stroke(HudItem::grid, B, 1);
    for (int i = 1; i <= 5; ++i) {
      op.polylines.push_back({{i * W / 6, 0}, {i * W / 6, H}});
      op.polylines.push_back({{0, i * H / 6}, {W, i * H / 6}});
    }
    ops.push_back(std::move(op));
  }
  // 2. Frame brackets: an outer and an inner L at each corner (top-left, top-right, bottom-left, bottom-right).
  {
    HudOp op = stroke(HudItem::frameBrackets, A, 2);
    const struct {
      double x, y, dx, dy;
    } corners[] = {{c, H - c, 1, -1}, {W - c, H - c, -1, -1}, {c, c, 1, 1}, {W - c, c, -1, 1}};
    for (const auto& q : corners) {
      op.polylines.push_back({{q.x + q.dx * L, q.y}, {q.x, q.y}, {q.x, q.y + q.dy * L}});
      const double ix = q.x + q.dx * 0.4 * L, iy = q.y + q.dy * 0.4 * L;
      op.polylines.push_back({{ix + q.dx * 0.3 * L, iy}, {ix, iy}, {ix, iy + q.dy * 0.3 * L}});
    }
    ops.push_back(std::move(op));
  }
  // 3. The breathing lock bracket: corner ticks, then side ticks.
  const QRectF& lock = k.lock;
  {
    HudOp ticks = stroke(HudItem::lockBracket, A, 1.5);
    addCornerTicks(ticks, lock, 0.16 * b);
    ops.push_back(std::move(ticks));
    HudOp sides = stroke(HudItem::lockBracket, B, 1);
    const double midY = lock.center().y();
    sides.polylines.push_back({{lock.left() - 0.06 * b, midY}, {lock.left(), midY}});
    sides.polylines.push_back({{lock.right(), midY}, {lock.right() + 0.06 * b, midY}});
    ops.push_back(std::move(sides));
  }
  // 4. Labels above and below the lock.
  ops.push_back(textOp(HudItem::lockLabels, A, QStringLiteral("LOCK"), HudFont::label, f,
                       {lock.center().x() - 1.1 * f, lock.bottom() + 0.6 * f}));
  ops.push_back(textOp(HudItem::lockLabels, B, QStringLiteral("BIO OK"), HudFont::label, f,
                       {lock.center().x() - 1.6 * f, lock.top() - 1.4 * f}));
  // 5, 6. The telemetry columns, standing on the bar reserve.
  for (int i = 0; i < 5; ++i) {
    ops.push_back(textOp(HudItem::leftColumn, A, texts.left[i], HudFont::label, f, {m, y0 + i * s}));
  }
  for (int i = 0; i < 5; ++i) {
    const double w = measure(HudFont::label, f, texts.right[i]);
    ops.push_back(textOp(HudItem::rightColumn, A, texts.right[i], HudFont::label, f, {W - m - w, y0 + i * s}));
  }
  // 7. Heart rate, centred.
  ops.push_back(textOp(HudItem::heartRate, B, texts.heartRate, HudFont::label, f,
                       {(W - measure(HudFont::label, f, texts.heartRate)) / 2, y0}));
  // 8. Edge ticks along the bottom and the top, longer every fourth.
  {
    HudOp op = stroke(HudItem::edgeTicks, B, 1);
    for (int i = 0; i <= 24; ++i) {
      const double x = i * W / 24, length = i % 4 == 0 ? 8 : 4;
      op.polylines.push_back({{x, 0}, {x, length}});
      op.polylines.push_back({{x, H}, {x, H - length}});
    }
    ops.push_back(std::move(op));
  }
  // 9. Radar rings and the sweep, which reaches R, beyond the outer ring.
  {
    const QPointF centre(W / 2, H / 2);
    HudOp rings = stroke(HudItem::radar, B, 1);
    for (double ring : {0.35, 0.62}) {
      const double r = ring * R;
      rings.ellipses.push_back(rectYUp(centre.x() - r, centre.y() - r, 2 * r, 2 * r));
    }
    ops.push_back(std::move(rings));
    const double a = std::fmod(0.5 * time, kTwoPi);
    HudOp sweep = stroke(HudItem::radar, 0.12 * p, 1.5);
    sweep.polylines.push_back({centre, {centre.x() + R * std::cos(a), centre.y() + R * std::sin(a)}});
    ops.push_back(std::move(sweep));
  }
  // 10. Heart-rate trace above the heart rate.
  {
    HudOp op = stroke(HudItem::heartTrace, 0.35 * p, 1.2);
    const double yb = y0 + 1.6 * f, x0 = (W - 0.3 * W) / 2;
    std::vector<QPointF> trace{{x0, yb}};
    for (int i = 0; i <= 60; ++i) {
      const double q = 4 * time + 0.4 * i;
      trace.push_back({x0 + 0.3 * W * i / 60, yb + 3 * std::sin(q) + 1.5 * std::sin(2.7 * q)});
    }
    op.polylines.push_back(std::move(trace));
    ops.push_back(std::move(op));
  }
  // 11. Frames around the two columns.
  {
    HudOp op = stroke(HudItem::columnFrames, B, 1);
    op.rects.push_back(rectYUp(m - 0.5 * f, y0 - 0.3 * f, 8 * f, 7.5 * f));
    op.rects.push_back(rectYUp(W - m - 8 * f, y0 - 0.3 * f, 8 * f, 7.5 * f));
    ops.push_back(std::move(op));
  }
  // 12. The tracked object: a square drawn by its corner ticks, and its label.
  {
    const double z = 0.35 * b;
    const QRectF square = rectYUp(0.86 * W - z / 2, 0.28 * H - z / 2, z, z);
    HudOp op = stroke(HudItem::trackedObject, B, 1);
    addCornerTicks(op, square, 0.25 * z);
    ops.push_back(std::move(op));
    ops.push_back(textOp(HudItem::trackedObject, B, QStringLiteral("OBJ 2"), HudFont::label, f,
                         {square.center().x() - f, square.top() - 1.2 * f}));
  }
  // 13. Centre cross.
  {
    HudOp op = stroke(HudItem::centreCross, B, 1);
    op.polylines.push_back({{W / 2 - 0.35 * f, H / 2}, {W / 2 + 0.35 * f, H / 2}});
    op.polylines.push_back({{W / 2, H / 2 - 0.35 * f}, {W / 2, H / 2 + 0.35 * f}});
    ops.push_back(std::move(op));
  }
  // 14 to 16. Mission clock, the status below it and the progress bar, all aligned on the clock's left end.
  {
    const double clockSize = 1.3 * f;
    const double wT = measure(HudFont::clock, clockSize, texts.clock);
    const double xT = (W - wT) / 2, yT = H - m - 1.3 * f;
    ops.push_back(textOp(HudItem::clock, A, texts.clock, HudFont::clock, clockSize, {xT, yT}));
    ops.push_back(textOp(HudItem::analyzing, B, QStringLiteral("ANALYZING"), HudFont::label, f, {xT, yT - 1.3 * f}));
    HudOp outline = stroke(HudItem::progressBar, B, 1);
    outline.rects.push_back(rectYUp(xT, yT - 1.7 * f, wT, 4));
    ops.push_back(std::move(outline));
    HudOp done = fill(HudItem::progressBar, A);
    done.rects.push_back(rectYUp(xT, yT - 1.7 * f, std::fmod(0.15 * time, 1.0) * wT, 4));
    ops.push_back(std::move(done));
  }
  // 17. Two diagonal strokes inside opposite corners.
  {
    HudOp op = stroke(HudItem::diagonals, B, 1);
    const double d = 0.05 * W;
    op.polylines.push_back({{c + 1.3 * L, H - c - 1.3 * L}, {c + 1.3 * L + d, H - c - 1.3 * L - d}});
    op.polylines.push_back({{W - c - 1.3 * L, c + 1.3 * L}, {W - c - 1.3 * L - d, c + 1.3 * L + d}});
    ops.push_back(std::move(op));
  }
  // 18. Static dots (their alpha is not pulsed).
  {
    HudOp op = fill(HudItem::dots, 0.02);
    for (int i = 0; i < 80; ++i) {
      const double v = 3 * time + 91.7 * i;
      op.rects.push_back(rectYUp(fract(v) * W, fract(7.13 * v) * H, 1.5, 1.5));
    }
    ops.push_back(std::move(op));
  }
  // 19. Blink dot, on in even seconds.
  if (floored(time) % 2 == 0) {
    HudOp op = fill(HudItem::blinkDot, A);
    op.ellipses.push_back(rectYUp(m, H - m - 7.5 * f, 0.5 * f, 0.5 * f));
    ops.push_back(std::move(op));
  }
  // 20. Level bars above the left column, growing upwards.
  {
    HudOp op = fill(HudItem::levelBars, 0.5 * p);
    for (int i = 0; i < 6; ++i) {
      const double level = 0.3 + 0.7 * (0.5 + 0.5 * std::sin(3 * time + 0.8 * i));
      op.rects.push_back(rectYUp(m + 0.75 * f * i, y0 + 7.4 * f, 0.5 * f, 1.8 * f * level));
    }
    ops.push_back(std::move(op));
  }
  // 21. Ladder ticks up both sides of the lock.
  {
    HudOp op = stroke(HudItem::lockLadder, B, 1);
    for (int j = 1; j <= 7; ++j) {
      const double y = lock.top() + lock.height() * j / 8;
      op.polylines.push_back({{lock.left(), y}, {lock.left() + 0.056 * b, y}});
      op.polylines.push_back({{lock.right(), y}, {lock.right() - 0.056 * b, y}});
    }
    ops.push_back(std::move(op));
  }
  // 22. The frame border, breathing on its own.
  {
    HudOp op = stroke(HudItem::border, p * (0.3 + 0.2 * (0.5 + 0.5 * std::sin(1.7 * time))), 2);
    op.rects.push_back(rectYUp(1, 1, W - 2, H - 2));
    ops.push_back(std::move(op));
  }
  // 23, 24. Scan lines, one rising every 5 s and one falling every 9 s.
  {
    HudOp rising = fill(HudItem::risingScanLine, 0.14 * p);
    rising.rects.push_back(rectYUp(0, std::fmod(time, 5.0) / 5 * H, W, 2));
    ops.push_back(std::move(rising));
    HudOp falling = fill(HudItem::fallingScanLine, 0.08 * p);
    falling.rects.push_back(rectYUp(0, H - std::fmod(time, 9.0) / 9 * H, W, 1));
    ops.push_back(std::move(falling));
  }
  // 25. The contacts on their rings: a small satellite turned along its orbit, its name and its speed.
  for (std::size_t i = 0; i < satelliteContacts.size(); ++i) {
    const SatelliteContact& contact = satelliteContacts[i];
    const double a = contact.angularSpeed * time + contact.startAngle;
    const QPointF at(W / 2 + R * contact.ring * std::cos(a), H / 2 + R * contact.ring * std::sin(a));
    const HudPlacement placement{at.x(), at.y(), a + std::numbers::pi / 2};
    const double z = 0.26 * f;
    HudOp body = fill(HudItem::contacts, A);
    body.placement = placement;
    body.rects.push_back(rectYUp(-z / 2, -z / 2, z, z));
    ops.push_back(std::move(body));
    HudOp panels = stroke(HudItem::contacts, B, 1);
    panels.placement = placement;
    panels.rects.push_back(rectYUp(-0.8 * z, -0.18 * z, 1.6 * z, 0.36 * z));
    ops.push_back(std::move(panels));
    HudOp antenna = stroke(HudItem::contacts, B, 1);
    antenna.placement = placement;
    antenna.polylines.push_back({{0, 0.5 * z}, {0, 1.1 * z}});
    ops.push_back(std::move(antenna));

    const double small = 0.62 * f;
    const QString name = QString::fromLatin1(contact.name.data(), static_cast<qsizetype>(contact.name.size()));
    ops.push_back(textOp(HudItem::contacts, A, name, HudFont::contact, small,
                         {at.x() - measure(HudFont::contact, small, name) / 2, at.y() - 0.85 * f}));
    const QString& speed = texts.contactSpeeds[i];
    ops.push_back(textOp(HudItem::contacts, B, speed, HudFont::contact, small,
                         {at.x() - measure(HudFont::contact, small, speed) / 2, at.y() - 1.35 * f}));
  }
  // 26. Pings that flash in four sixth-grid points and the bottom centre, then fade.
  {
    const struct {
      double phase, x, y;
    } pings[] = {{0, W / 6, H / 6},
                 {1.7, 5 * W / 6, H / 6},
                 {3.4, W / 6, 5 * H / 6},
                 {5.1, 5 * W / 6, 5 * H / 6},
                 {6.8, W / 2, H / 6}};
    for (const auto& ping : pings) {
      const double q = std::fmod(0.4 * time + ping.phase, 4.0);
      if (q < 0.6) {
        HudOp op = stroke(HudItem::pings, 0.5 * p * (1 - q / 0.6), 1);
        const double r = 0.15 * f;
        op.ellipses.push_back(rectYUp(ping.x - r, ping.y - r, 2 * r, 2 * r));
        ops.push_back(std::move(op));
      }
    }
  }
  return ops;
}

namespace {

const char* fontName(HudFont font) {
  return font == HudFont::contact ? "Menlo" : "Menlo-Bold";
}

QColor hue(double alpha) {
  return QColor::fromRgbF(kHueRed, kHueGreen, kHueBlue, static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
}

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

}  // namespace

HudMeasure missionControlMeasure() {
  return [](HudFont font, double pixelSize, const QString& text) {
    return text::TextLine(text::Font::named(fontName(font), pixelSize), text).opticalBounds().width;
  };
}

QImage drawMissionControlHUD(double width, double height, double time, double bottomInset) {
  const QSize size = text::LayerCanvas::layerSize(width, height);
  text::LayerCanvas canvas(size.width(), size.height());
  if (!canvas.isValid()) {
    return QImage();
  }
  const double f = 0.024 * height;
  // The three faces of the display, made once for the call.
  const text::Font fonts[] = {text::Font::named(fontName(HudFont::label), f),
                              text::Font::named(fontName(HudFont::clock), 1.3 * f),
                              text::Font::named(fontName(HudFont::contact), 0.62 * f)};
  auto fontFor = [&](HudFont font) -> const text::Font& { return fonts[static_cast<int>(font)]; };
  const HudMeasure measure = [&](HudFont font, double, const QString& text) {
    return text::TextLine(fontFor(font), text).opticalBounds().width;
  };

  QPainter& painter = canvas.painter();
  for (const HudOp& op : missionControlDrawing(width, height, time, bottomInset, measure)) {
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
      painter.strokePath(path, QPen(hue(op.alpha), op.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    painter.restore();
  }
  return canvas.finish();
}

gfx::Image makeMissionControlHUD(double width, double height, double time, double bottomInset) {
  return gfx::Image::fromQImage(drawMissionControlHUD(width, height, time, bottomInset));
}

gfx::Image applyMissionControl(const gfx::Image& picture, double time, double bottomInset) {
  const gfx::Rect e = picture.extent();
  const gfx::Image graded =
      picture
          .applyingFilter(
              "CIColorControls",
              {{gfx::kCIInputSaturationKey, 0.1}, {gfx::kCIInputContrastKey, 1.2}, {gfx::kCIInputBrightnessKey, -0.08}})
          .applyingFilter("CIColorMonochrome",
                          {{gfx::kCIInputColorKey, gfx::Color{0.3, 1.0, 0.5}}, {gfx::kCIInputIntensityKey, 0.8}});
  const double width = e.isNull() ? 0 : e.width, height = e.isNull() ? 0 : e.height;
  return makeMissionControlHUD(width, height, time, bottomInset).compositedOver(graded).cropped(e);
}

}  // namespace vidlark::effects
