/*
 * Checks the time- and size-driven formulas behind the preview's effect imitations. Each test
 * feeds fixed clock values and frame sizes and compares the results with hand-worked numbers. Each
 * test calls a free function or builds an overlay from a time and reads its particles(), with no
 * shared state, so the tests run in any order. Several tests also sample clock values around
 * 787000000 seconds to show that results stay within their bounds when the sine and modulo
 * arguments are large.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mainwindow/FlameEmbersOverlay.h"
#include "mainwindow/ImitationFormulas.h"
#include "mainwindow/SnowflakesOverlay.h"

namespace vidlark::mainwindow {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(DriftBandsTest, PositionHeightAndOpacityOfABand) {
  struct Case {
    double t;
    int band;
    double y;
    double height;
  };
  // Band 1: seed 37.13, speed 62.13, start 13.7 * 37.13 mod 400; band 0 moves 25 points a second from the top.
  const Case cases[] = {
      {0, 1, 108.681, 2}, {1, 1, 170.811, 2}, {15.9, 0, 397.5, 1}, {16.1, 0, 2.5, 1}, {-1, 0, 375, 1},
  };
  for (const Case& c : cases) {
    const auto bands = driftBands(QSizeF(640, 400), c.t, 0.15, 0.15);
    ASSERT_EQ(bands.size(), 16u);
    const PreviewBand& band = bands[static_cast<std::size_t>(c.band)];
    EXPECT_NEAR(band.rect.y(), c.y, 1e-6) << c.t;
    EXPECT_EQ(band.rect.height(), c.height) << c.t;
    EXPECT_EQ(band.rect.width(), 640);
  }
  // Opacity: base + span * (0.5 + 0.5 sin(seed)); sin(37.13) is about -0.5389.
  EXPECT_NEAR(driftBands(QSizeF(640, 400), 0, 0.15, 0.15)[1].alpha, 0.18458, 1e-5);
  // The same seed term 0.5 + 0.5 * sin(37.13) = 0.23055 is scaled by the span and added to the
  // base: 0.05 + 0.10 * 0.23055 = 0.07306.
  EXPECT_NEAR(driftBands(QSizeF(640, 400), 0, 0.05, 0.10)[1].alpha, 0.07306, 1e-5);
}

// The large times have fractional parts, so the wrap and the sine are exercised where double
// precision is coarse. Alpha must stay in [base, base + span] = [0.15, 0.30].
TEST(DriftBandsTest, StayInsideTheFrameAtAnyTimeIncludingTheRealClock) {
  for (const double t : {0.0, 12.5, 787000000.25, 8.1e8 + 0.03}) {
    for (const PreviewBand& band : driftBands(QSizeF(320, 180), t, 0.15, 0.15)) {
      EXPECT_GE(band.rect.y(), 0);
      EXPECT_LT(band.rect.y(), 180);
      EXPECT_GE(band.alpha, 0.15);
      EXPECT_LE(band.alpha, 0.30);
    }
  }
}

TEST(CableLinesTest, FixedHeightsOfTheSeededLines) {
  const auto lines = cableLines(QSizeF(640, 400));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_NEAR(lines[1].rect.y(), 37.13, 1e-9);
  EXPECT_NEAR(lines[11].rect.y(), 8.43, 1e-9);
  EXPECT_EQ(lines[11].rect.height(), 2);
  EXPECT_NEAR(lines[11].alpha, 0.10115, 1e-5);
}

// Each generator must return an empty result when either side is zero or negative, including a
// negative width with a positive height.
TEST(ImitationFormulasTest, EmptySizesGiveNothingToDraw) {
  for (const QSizeF size : {QSizeF(0, 0), QSizeF(640, 0), QSizeF(0, 360), QSizeF(-5, 100)}) {
    EXPECT_TRUE(driftBands(size, 10, 0.15, 0.15).empty());
    EXPECT_TRUE(cableLines(size).empty());
    EXPECT_TRUE(SnowflakesOverlay{10}.particles(size).empty());
    EXPECT_TRUE(FlameEmbersOverlay{10}.particles(size).empty());
    EXPECT_TRUE(vhsTrackingBarRect(size, 10).isEmpty());
  }
}

// 4500 s is exactly 1000 periods of 4.5 s, so flake 0 is at phase 0: at -0.1 * 360 = -36, above
// the frame, with alpha 0 and radius 1.
TEST(SnowflakesOverlayTest, FirstFlakeEntersAboveTheTopInvisible) {
  const auto flakes = SnowflakesOverlay{4500}.particles(QSizeF(640, 360));
  ASSERT_EQ(flakes.size(), 22u);
  EXPECT_NEAR(flakes[0].centre.y(), -36, 1e-6);
  EXPECT_EQ(flakes[0].alpha, 0);
  EXPECT_LE(std::abs(flakes[0].centre.x()), 16);
  EXPECT_EQ(flakes[0].radius, 1);
  // A quarter period later it is fully shown, 0.3 of the way down the travel.
  const auto later = SnowflakesOverlay{4500 + 0.25 * 4.5}.particles(QSizeF(640, 360));
  // -36 + 1.2 * 360 * 0.25 = 72: the flake travels 1.2 frame heights per period.
  EXPECT_NEAR(later[0].centre.y(), -36 + 1.2 * 360 * 0.25, 1e-6);
  EXPECT_NEAR(later[0].alpha, 0.8, 1e-12);
}

// Alpha ramps linearly to 1 over the first 0.12 of the period, so 0.06 gives 0.5. It holds until
// 0.7, then falls linearly to 0 at the end: 0.15 / 0.3 = 0.5 at 0.85 and 0.001 / 0.3 = 1/300 at
// 0.999. The height starts at 1.05 * 360 = 378 and rises 1.4 frame heights per period.
TEST(FlameEmbersOverlayTest, OpacityRisesHoldsAndEndsAtZero) {
  struct Case {
    double phase;
    double alpha;
  };
  // Ember 0: seed 0, period 3.2 s.
  const Case cases[] = {{0, 0}, {0.06, 0.5}, {0.12, 1}, {0.4, 1}, {0.7, 1}, {0.85, 0.5}, {0.999, 1.0 / 300}};
  for (const Case& c : cases) {
    const auto embers = FlameEmbersOverlay{3.2 * c.phase}.particles(QSizeF(640, 360));
    ASSERT_EQ(embers.size(), 14u);
    EXPECT_NEAR(embers[0].alpha, c.alpha, 1e-6) << c.phase;
    EXPECT_NEAR(embers[0].centre.y(), 1.05 * 360 - 1.4 * 360 * c.phase, 1e-6) << c.phase;
  }
}

// 400000 samples 3.7 ms apart must come within 0.0005 of each extreme without passing it, which
// pins the flicker to [-0.035, 0.035].
TEST(ImitationFormulasTest, FlameFlickerStaysWithinItsExtremes) {
  double low = 1, high = -1;
  for (int i = 0; i < 400000; ++i) {
    const double f = flameFlicker(787000000.0 + i * 0.0037);
    low = std::min(low, f);
    high = std::max(high, f);
  }
  EXPECT_LE(high, 0.035);
  EXPECT_GE(low, -0.035);
  EXPECT_GT(high, 0.0345);
  EXPECT_LT(low, -0.0345);
}

TEST(ImitationFormulasTest, TearBandHeightHasAFourPointMinimum) {
  struct Case {
    double height;
    double band;
  };
  // The band is 0.022 of the height with a floor of 4. 181 * 0.022 = 3.982 is raised to 4, while
  // 182 * 0.022 = 4.004 passes the floor.
  const Case cases[] = {{100, 4}, {181, 4}, {182, 4.004}, {400, 8.8}, {720, 15.84}};
  for (const Case& c : cases) {
    EXPECT_NEAR(tearBandHeight(c.height), c.band, 1e-9) << c.height;
  }
  // The centre must stay between 8% and 92% of the height at every sampled time.
  for (const double t : {0.0, 7.1, 14.3, 787000000.0}) {
    EXPECT_GE(tearBandCentreY(400, t), 0.08 * 400 - 1e-9);
    EXPECT_LE(tearBandCentreY(400, t), 0.92 * 400 + 1e-9);
  }
}

// Dense sampling must reach each bound within 0.01 or 0.001 without crossing it: |rotation| up to
// 8, and blur from 0.8 to 4.3.
TEST(ImitationFormulasTest, DrunkSwayStaysWithinItsRanges) {
  double maxRotation = 0, minBlur = 10, maxBlur = 0;
  for (int i = 0; i < 100000; ++i) {
    const DrunkSway sway = drunkSway(787000000.0 + i * 0.013);
    maxRotation = std::max(maxRotation, std::abs(sway.rotation));
    minBlur = std::min(minBlur, sway.blur);
    maxBlur = std::max(maxBlur, sway.blur);
  }
  EXPECT_LE(maxRotation, 8);
  EXPECT_GT(maxRotation, 7.99);
  EXPECT_GE(minBlur, 0.8);
  EXPECT_LE(maxBlur, 4.3);
  EXPECT_LT(minBlur, 0.801);
  EXPECT_GT(maxBlur, 4.299);
}

TEST(ImitationFormulasTest, DreamEchoScalesAtTheZoomExtremes) {
  struct Case {
    double zoom;
    int k;
    double scale;
  };
  // The scale is 1 + 0.09 * zoom * k. For example, zoom 0.2 with k 4 gives 1 + 0.072 = 1.072, and
  // zoom 1 with k 4 gives 1.36.
  const Case cases[] = {{0.2, 1, 1.018}, {0.2, 4, 1.072}, {1.0, 1, 1.09}, {1.0, 4, 1.36}};
  for (const Case& c : cases) {
    EXPECT_NEAR(dreamEchoScale(c.zoom, c.k), c.scale, 1e-12) << c.zoom << " " << c.k;
  }
  // These times put 0.22 t at pi/2 and 3 pi/2, where dreamZoom reaches its top of 1.0 and its
  // bottom of 0.2.
  EXPECT_NEAR(dreamZoom(kPi / 2 / 0.22), 1.0, 1e-9);
  EXPECT_NEAR(dreamZoom(3 * kPi / 2 / 0.22), 0.2, 1e-9);
}

TEST(ImitationFormulasTest, DreamOrbsPositionsAndHues) {
  const QSizeF size(640, 360);
  // Orb 0 (seed 0): below the middle by 0.28 H when 0.07 t is a multiple of 2 pi, on the centre line when
  // 0.08 t is a multiple of pi.
  EXPECT_NEAR(dreamOrb(0, size, 2 * kPi / 0.07 * 3).centre.y(), 180 + 0.28 * 360, 1e-6);
  EXPECT_NEAR(dreamOrb(0, size, kPi / 0.08 * 5).centre.x(), 320, 1e-6);
  // At t 0 the hue equals 0.1 times the orb index, for orbs 0 to 5.
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(dreamOrb(i, size, 0).hue, 0.1 * i, 1e-9) << i;
  }
}

TEST(ImitationFormulasTest, MissionClockCountsFromTheReferenceDate) {
  struct Case {
    double t;
    const char* text;
  };
  // Hours wrap at 100, so the clock shows total seconds mod 360000. 86400000 is exactly 240 *
  // 360000, which leaves 3661 = 01:01:01. Three days plus 3661 s reads 73 hours. Fractions of a
  // second are dropped, so 3661.9 still shows 01:01:01.
  const Case cases[] = {{86400000.0 + 3661, "T+01:01:01"},
                        {86400.0 * 3 + 3661, "T+73:01:01"},
                        {3661.9, "T+01:01:01"},
                        {0, "T+00:00:00"},
                        {359999, "T+99:59:59"},
                        {360000, "T+00:00:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(missionClockText(c.t), QString::fromLatin1(c.text)) << c.t;
  }
}

TEST(ImitationFormulasTest, BlinkingReadoutsByFractionAndParityOfTheSecond) {
  struct Case {
    double t;
    bool display;
    bool dot;
  };
  // The readout shows in the first half of each second only: 100.49 is shown and 100.5 is hidden.
  // The record dot shows on even whole seconds: it is on through 100.99 and off through 101.
  const Case cases[] = {{100.0, true, true},   {100.49, true, true}, {100.5, false, true},
                        {100.99, false, true}, {101.2, true, false}, {101.7, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(vhsDisplayVisible(c.t), c.display) << c.t;
    EXPECT_EQ(recDotVisible(c.t), c.dot) << c.t;
  }
}

TEST(ImitationFormulasTest, MissionLinesSweepDownAndRiseUp) {
  // Sweep is 0 at 1000 and 0.5 at 1002.5. Rise is 1 at 999 * 9 = 8991 and 0.5 at 4.5 s later.
  // These instants fix where each cycle stands.
  EXPECT_NEAR(missionPulse(1000.0).sweep, 0, 1e-9);
  EXPECT_NEAR(missionPulse(1002.5).sweep, 0.5, 1e-9);
  EXPECT_NEAR(missionPulse(999.0 * 9).rise, 1, 1e-9);
  EXPECT_NEAR(missionPulse(999.0 * 9 + 4.5).rise, 0.5, 1e-9);
}

}  // namespace
}  // namespace vidlark::mainwindow
