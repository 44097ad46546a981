/*
 * Holds the pure formulas behind the effect imitations: each value comes from the clock value t,
 * the frame size or an element index, so any frame can be redrawn at any time. Looping values are
 * wrapped with floatMod and folded back into range when t is negative. Functions that return
 * drawable shapes give nothing for sizes that are not positive or not finite.
 */
#include "mainwindow/ImitationFormulas.h"

#include <algorithm>
#include <cmath>

#include "effects/EffectTime.h"

namespace vidlark::mainwindow {

namespace {

using effects::cosAt;
using effects::sinAt;

// Also rejects NaN and infinite sizes, which a plain comparison against zero would let through.
bool drawable(QSizeF size) {
  return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height());
}

}  // namespace

double floatMod(double x, double m) {
  return std::fmod(x, m);
}

std::vector<PreviewBand> driftBands(QSizeF size, double t, double base, double span) {
  std::vector<PreviewBand> bands;
  if (!drawable(size) || !std::isfinite(t)) {
    return bands;
  }
  const double h = size.height();
  // Band i has seed s = 37.13 i, a speed in [25, 85) points per second and a height of 1, 2 or 3
  // points; its y wraps into [0, h), with a negative remainder from a negative t shifted up by h.
  for (int i = 0; i < 16; ++i) {
    const double s = 37.13 * i;
    const double speed = floatMod(s, 60) + 25;
    double y = floatMod(13.7 * s + t * speed, h);
    if (y < 0) {
      y += h;
    }
    const double bandHeight = std::floor(floatMod(s, 3)) + 1;
    // sin(s) is mapped onto [0, 1], so the opacity runs from base to base + span.
    const double alpha = base + span * (0.5 + 0.5 * std::sin(s));
    bands.push_back({QRectF(0, y, size.width(), bandHeight), alpha});
  }
  return bands;
}

std::vector<PreviewBand> cableLines(QSizeF size) {
  std::vector<PreviewBand> lines;
  if (!drawable(size)) {
    return lines;
  }
  for (int i = 0; i < 16; ++i) {
    const double s = 37.13 * i;
    // The same seeds as driftBands, but fixed in place, 2 points high and with opacities from 0.05
    // to 0.15.
    lines.push_back({QRectF(0, floatMod(s, size.height()), size.width(), 2), 0.05 + 0.1 * (0.5 + 0.5 * std::sin(s))});
  }
  return lines;
}

double particlePhase(double time, double seed, double period) {
  // A period that is zero, negative or NaN, or a time that is not finite, gives phase 0 instead of
  // dividing by it.
  if (!(period > 0) || !std::isfinite(time)) {
    return 0;
  }
  // For example time 10, seed 0 and period 4 give fmod(10, 4) / 4 = 0.5.
  const double phase = floatMod(time + floatMod(seed, period), period) / period;
  // A negative clock (before the reference date) still gives a phase in [0, 1).
  return phase < 0 ? phase + 1 : phase;
}

double flameFlicker(double t) {
  return 0.02 * sinAt(9, t) + 0.015 * sinAt(23, t, 1.7);
}

double flameOuterGlowOpacity(double t) {
  return 0.75 + 0.15 * sinAt(7, t);
}

double flameCoreGlowOpacity(double t) {
  return 0.65 + 0.2 * sinAt(17, t, 0.6);
}

double tearBandHeight(double height) {
  // The strip never falls below 4 points: a 100-point frame gives 4, a 720-point frame 15.84.
  return std::max(0.022 * height, 4.0);
}

double tearBandCentreY(double height, double t) {
  // The centre swings between 0.08 and 0.92 of the height.
  return (0.5 + 0.42 * sinAt(0.22, t)) * height;
}

DrunkSway drunkSway(double t) {
  DrunkSway sway;
  sway.rotation = 8 * sinAt(0.7, t);
  sway.blur = 0.8 + 3.5 * (0.5 + 0.5 * sinAt(0.5, t));
  sway.ghostOffset = QPointF(22 * sinAt(1.6, t), 10 * sinAt(1.1, t));
  sway.offset = QPointF(16 * sinAt(0.5, t) + 6 * sinAt(9, t) + 4 * sinAt(13.7, t),
                        12 * cosAt(0.6, t) + 5 * cosAt(8.3, t) + 3 * sinAt(11.1, t));
  return sway;
}

double dreamZoom(double t) {
  return 0.6 + 0.4 * sinAt(0.22, t);
}

double dreamEchoScale(double zoom, int k) {
  // The scale grows with k; a zoom of 1 makes echo 4 1.36 times the picture.
  return 1 + zoom * 0.09 * k;
}

DreamDrift dreamDrift(double t) {
  DreamDrift drift;
  drift.hueDegrees = 55 * sinAt(0.12, t);
  drift.rotation = 0.4 * sinAt(0.08, t);
  drift.offset = QPointF(3 * sinAt(0.15, t), 2 * cosAt(0.12, t));
  drift.scale = 1.03 + 0.012 * sinAt(0.2, t);
  return drift;
}

DreamOrb dreamOrb(int index, QSizeF size, double t) {
  const double s = 53.1 * index;
  DreamOrb orb;
  orb.centre = QPointF(0.5 * size.width() + 0.32 * size.width() * sinAt(floatMod(s, 0.05) + 0.08, t, s),
                       0.5 * size.height() + 0.28 * size.height() * cosAt(floatMod(s, 0.04) + 0.07, t, s));
  // fmod keeps the seed's sign, so adding 1 and wrapping again folds a negative remainder into [0,
  // 1).
  orb.hue = floatMod(floatMod(s, 1) + 1, 1);
  return orb;
}

double vhsJitter(double t) {
  return 2.5 * sinAt(3.2, t) + 1.2 * sinAt(9, t);
}

QRectF vhsTrackingBarRect(QSizeF size, double t) {
  if (!drawable(size)) {
    return {};
  }
  // The bar is 6% of the height with a 6-point minimum, centred on a y that swings between 0.08
  // and 0.92 of the height.
  const double h = std::max(0.06 * size.height(), 6.0);
  const double y = (0.5 + 0.42 * sinAt(0.35, t)) * size.height();
  return {0, y - 0.5 * h, size.width(), h};
}

bool vhsDisplayVisible(double t) {
  return effects::wholePartIsEven(2 * t);
}

bool recDotVisible(double t) {
  return effects::wholePartIsEven(t);
}

MissionPulse missionPulse(double t) {
  MissionPulse p;
  p.pulse = 0.75 + 0.25 * sinAt(2.3, t) * sinAt(0.7, t);
  // The sweep repeats every 5 seconds and the rising line every 9; the rise is inverted so it
  // counts from 1 down to 0.
  double sweep = floatMod(t, 5) / 5;
  double rise = floatMod(t, 9) / 9;
  p.sweep = sweep < 0 ? sweep + 1 : sweep;
  p.rise = 1 - (rise < 0 ? rise + 1 : rise);
  // The frame's opacity is the pulse times a value between 0.3 and 0.5.
  p.frameOpacity = p.pulse * (0.3 + 0.2 * (0.5 + 0.5 * sinAt(1.7, t)));
  return p;
}

QString missionClockText(double t) {
  const std::int64_t n = effects::wholePart(t);
  // Before the reference date the fields count down from it; keep them non-negative.
  const std::int64_t whole = n < 0 ? -n : n;
  const auto two = [](std::int64_t v) { return QString::number(v).rightJustified(2, u'0'); };
  // For example t = 3725.9 takes the whole seconds 3725 and reads "T+01:02:05"; 100 hours read as
  // 00.
  return QStringLiteral("T+") + two((whole / 3600) % 100) + u':' + two((whole / 60) % 60) + u':' + two(whole % 60);
}

}  // namespace vidlark::mainwindow
