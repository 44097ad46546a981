#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "effects/MissionControlEffect.h"
#include "platform/gfx/Context.h"
#include "tests/support/TempDir.h"

namespace vidlark::effects {
namespace {

// Text widths proportional to the size, so that layouts scale exactly with the frame.
double fakeWidth(HudFont, double pixelSize, const QString& text) {
  return 0.6 * pixelSize * static_cast<double>(text.size());
}

std::vector<HudOp> drawing(double width, double height, double time, double inset) {
  return missionControlDrawing(width, height, time, inset, fakeWidth);
}

std::vector<const HudOp*> opsOf(const std::vector<HudOp>& ops, HudItem item) {
  std::vector<const HudOp*> out;
  for (const HudOp& op : ops) {
    if (op.item == item) {
      out.push_back(&op);
    }
  }
  return out;
}

// Every point of an op's geometry, in order (polylines, rectangle corners, ellipse boxes, text origin).
std::vector<QPointF> pointsOf(const HudOp& op) {
  std::vector<QPointF> out;
  for (const auto& line : op.polylines) {
    out.insert(out.end(), line.begin(), line.end());
  }
  for (const QRectF& r : op.rects) {
    out.push_back(r.topLeft());
    out.push_back(r.bottomRight());
  }
  for (const QRectF& r : op.ellipses) {
    out.push_back(r.topLeft());
    out.push_back(r.bottomRight());
  }
  if (op.placement) {
    out.push_back({op.placement->x, op.placement->y});
  }
  if (op.kind == HudOp::Kind::text) {
    out.push_back(op.origin);
  }
  return out;
}

// Makes the C library and Qt format numbers with a decimal comma for the life of the object: the system's German
// locale when it is installed, otherwise one compiled into a temporary folder.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previousQt_(QLocale()) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      const std::string target = (dir_.path() / "de_DE.UTF-8").string();
      const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
      (void)std::system(command.c_str());
      if (std::filesystem::exists(target)) {
        ::setenv("LOCPATH", dir_.path().c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
      }
    }
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previousQt_);
  }
  bool cLibraryUsesComma() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    return std::string(buffer) == "1,5";
  }

 private:
  test::TempDir dir_;
  QLocale previousQt_;
};

TEST(MissionControlTextsTest, FormatsWithAFullStopUnderACommaLocale) {
  CommaDecimalLocale locale;
  ASSERT_EQ(QLocale().toString(1.5, 'f', 1), "1,5");
  if (!locale.cLibraryUsesComma()) {
    GTEST_SKIP() << "no comma-decimal C locale could be made here (localedef missing)";
  }

  const MissionControlTexts zero = missionControlTexts(0);
  const std::array<QString, 5> left = {"CAM 01", "SIGNAL 92.0", "RANGE 42.8m", "ORBIT 131.6", "ALT 415km"};
  const std::array<QString, 5> right = {"TELEMETRY", QString::fromUtf8("VECTOR 000°"), "COMMS 70%", "STATUS NOMINAL",
                                        "UPLINK ACTIVE"};
  EXPECT_EQ(zero.left, left);
  EXPECT_EQ(zero.right, right) << "a sine of 0 gives COMMS 70% with one percent sign";
  EXPECT_EQ(zero.heartRate, "BIO 70 BPM");
  EXPECT_EQ(zero.clock, "T+00:00:00");
  const std::array<QString, 3> speeds = {"7.7 KM/S", "7.1 KM/S", "5.1 KM/S"};
  EXPECT_EQ(zero.contactSpeeds, speeds);

  struct VectorCase {
    double time;
    const char* text;
  };
  for (const VectorCase& c : {VectorCase{0.62, "VECTOR 007°"}, VectorCase{32.5, "VECTOR 007°"},
                              VectorCase{5.0, "VECTOR 056°"}, VectorCase{31.8, "VECTOR 359°"}}) {
    EXPECT_EQ(missionControlTexts(c.time).right[1], QString::fromUtf8(c.text)) << c.time;
  }

  // At today's magnitude of t every number still carries a full stop and the right number of digits.
  const MissionControlTexts now = missionControlTexts(8.2e8 + 0.37);
  const QRegularExpression oneDecimal(QStringLiteral("^(SIGNAL|ORBIT) \\d+\\.\\d$"));
  EXPECT_TRUE(oneDecimal.match(now.left[1]).hasMatch()) << now.left[1].toStdString();
  EXPECT_TRUE(oneDecimal.match(now.left[3]).hasMatch()) << now.left[3].toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^RANGE \\d+\\.\\dm$")).match(now.left[2]).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\.\\d KM/S$")).match(now.contactSpeeds[0]).hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^VECTOR \\d{3}\u00B0$")).match(now.right[1]).hasMatch());
}

TEST(MissionControlTextsTest, ClockAndHeading) {
  struct ClockCase {
    double time;
    const char* text;
  };
  for (const ClockCase& c :
       {ClockCase{3723.9, "T+01:02:03"}, ClockCase{360000, "T+00:00:00"}, ClockCase{359999.99, "T+99:59:59"},
        ClockCase{59.999, "T+00:00:59"}, ClockCase{8.2e8 + 3723.5, "T+78:48:43"}}) {
    EXPECT_EQ(missionElapsedTime(c.time), c.text) << c.time;
  }
  // Non-negative times keep the heading in 0...359, far beyond what 32 bits could count.
  for (double t : {0.0, 1.0, 31.85, 8.2e8, 8.2e8 + 0.123, 4.0e9}) {
    const std::int64_t v = missionControlVector(t);
    EXPECT_GE(v, 0) << t;
    EXPECT_LT(v, 360) << t;
  }
  EXPECT_EQ(missionControlVector(4.0e9), 200) << "trunc(11.3 t) = 45,200,000,000";
  EXPECT_EQ(fixedPoint(2.25, 1), "2.2") << "printf rounding of the binary value";
  EXPECT_EQ(fixedPoint(-0.04, 1), "-0.0");
  EXPECT_EQ(fixedPoint(414.5, 0), "414");
}

TEST(MissionControlLayoutTest, TelemetryStandsOnTheBarReserve) {
  struct Case {
    double inset;
    double baseline;
  };
  for (const Case& c : {Case{0, 16}, Case{82.8, 98.8}, Case{118.8, 134.8}}) {
    const auto ops = drawing(1280, 720, 12.3, c.inset);
    const auto left = opsOf(ops, HudItem::leftColumn);
    const auto right = opsOf(ops, HudItem::rightColumn);
    ASSERT_EQ(left.size(), 5u);
    ASSERT_EQ(right.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_DOUBLE_EQ(left[i]->origin.y(), c.baseline + i * 24.192) << c.inset;
      EXPECT_DOUBLE_EQ(left[i]->origin.x(), 16);
      EXPECT_DOUBLE_EQ(right[i]->origin.y(), c.baseline + i * 24.192);
      EXPECT_DOUBLE_EQ(right[i]->origin.x() + fakeWidth(HudFont::label, 17.28, right[i]->text), 1280 - 16)
          << "right-aligned to W - m";
    }
    const auto heart = opsOf(ops, HudItem::heartRate);
    ASSERT_EQ(heart.size(), 1u);
    EXPECT_DOUBLE_EQ(heart[0]->origin.y(), c.baseline);
    EXPECT_DOUBLE_EQ(heart[0]->origin.x() * 2 + fakeWidth(HudFont::label, 17.28, heart[0]->text), 1280);
  }
}

TEST(MissionControlLayoutTest, BarReserveMovesOnlyTheTelemetryItems) {
  const std::set<HudItem> moving = {HudItem::leftColumn, HudItem::rightColumn,  HudItem::heartRate,
                                    HudItem::heartTrace, HudItem::columnFrames, HudItem::levelBars};
  for (double t : {4.2, 8.2e8 + 1.7}) {
    const auto low = drawing(1280, 720, t, 0);
    const auto high = drawing(1280, 720, t, 118.8);
    ASSERT_EQ(low.size(), high.size());
    std::set<HudItem> seen;
    for (std::size_t i = 0; i < low.size(); ++i) {
      ASSERT_EQ(low[i].item, high[i].item);
      const auto a = pointsOf(low[i]), b = pointsOf(high[i]);
      ASSERT_EQ(a.size(), b.size());
      const double shift = moving.count(low[i].item) ? 118.8 : 0;
      for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(b[k].x(), a[k].x(), 1e-9) << "item " << static_cast<int>(low[i].item);
        EXPECT_NEAR(b[k].y() - a[k].y(), shift, 1e-9) << "item " << static_cast<int>(low[i].item);
      }
      seen.insert(low[i].item);
    }
    for (HudItem item : moving) {
      EXPECT_TRUE(seen.count(item)) << static_cast<int>(item);
    }
  }
}

TEST(MissionControlLayoutTest, HalfSizeFrameIsTheSameLayoutAtHalfScale) {
  const MissionControlMetrics half = missionControlMetrics(640, 360, 0, 0);
  EXPECT_DOUBLE_EQ(half.textSize, 8.64);
  EXPECT_DOUBLE_EQ(half.margin, 8);

  const double t = 8.2e8 + 2.6;  // even second: the blink dot is drawn
  const auto full = drawing(1280, 720, t, 0);
  const auto small = drawing(640, 360, t, 0);
  ASSERT_EQ(full.size(), small.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    const HudOp& a = full[i];
    const HudOp& b = small[i];
    ASSERT_EQ(a.item, b.item);
    const int item = static_cast<int>(a.item);
    EXPECT_EQ(b.lineWidth, a.lineWidth) << "line widths are pixels, item " << item;
    EXPECT_EQ(b.alpha, a.alpha);
    EXPECT_DOUBLE_EQ(b.fontSize * 2, a.fontSize);
    switch (a.item) {
      case HudItem::edgeTicks:
        for (std::size_t k = 0; k < a.polylines.size(); ++k) {
          const auto &p = a.polylines[k], &q = b.polylines[k];
          EXPECT_DOUBLE_EQ(q[0].x() * 2, p[0].x());
          EXPECT_DOUBLE_EQ(std::abs(q[1].y() - q[0].y()), std::abs(p[1].y() - p[0].y())) << "tick " << k;
          EXPECT_DOUBLE_EQ(std::abs(p[1].y() - p[0].y()), (k / 2) % 4 == 0 ? 8 : 4);
        }
        break;
      case HudItem::heartTrace: {
        const auto &p = a.polylines[0], &q = b.polylines[0];
        for (std::size_t k = 0; k < p.size(); ++k) {
          EXPECT_DOUBLE_EQ(q[k].x() * 2, p[k].x());
          EXPECT_NEAR(q[k].y() - q[0].y(), p[k].y() - p[0].y(), 1e-9) << "the wiggle is in pixels";
        }
        break;
      }
      case HudItem::progressBar:
      case HudItem::risingScanLine:
      case HudItem::fallingScanLine:
      case HudItem::dots:
        for (std::size_t k = 0; k < a.rects.size(); ++k) {
          EXPECT_DOUBLE_EQ(b.rects[k].x() * 2, a.rects[k].x());
          EXPECT_DOUBLE_EQ(b.rects[k].y() * 2, a.rects[k].y());
          EXPECT_DOUBLE_EQ(b.rects[k].height(), a.rects[k].height()) << "item " << item;
          if (a.item == HudItem::dots) {
            EXPECT_DOUBLE_EQ(b.rects[k].width(), 1.5);
          }
        }
        EXPECT_DOUBLE_EQ(a.rects[0].height(), a.item == HudItem::progressBar       ? 4
                                              : a.item == HudItem::risingScanLine  ? 2
                                              : a.item == HudItem::fallingScanLine ? 1
                                                                                   : 1.5);
        break;
      case HudItem::border:
        EXPECT_EQ(a.rects[0], QRectF(1, 1, 1278, 718));
        EXPECT_EQ(b.rects[0], QRectF(1, 1, 638, 358));
        break;
      default: {
        const auto p = pointsOf(a), q = pointsOf(b);
        ASSERT_EQ(p.size(), q.size());
        for (std::size_t k = 0; k < p.size(); ++k) {
          EXPECT_NEAR(q[k].x() * 2, p[k].x(), 1e-9) << "item " << item;
          EXPECT_NEAR(q[k].y() * 2, p[k].y(), 1e-9) << "item " << item;
        }
      }
    }
  }
}

TEST(MissionControlLayoutTest, BlinkDotPingsAndOddSizes) {
  EXPECT_EQ(opsOf(drawing(1280, 720, 8.2e8, 0), HudItem::blinkDot).size(), 1u);
  EXPECT_EQ(opsOf(drawing(1280, 720, 8.2e8 + 1.5, 0), HudItem::blinkDot).size(), 0u);

  // Ping 0 shows while rem(0.4 t, 4) < 0.6, i.e. t in [0, 1.5) of every 10 s; the others are offset.
  auto pingCentres = [](double t) {
    std::vector<QPointF> centres;
    const auto ops = drawing(1280, 720, t, 0);
    for (const HudOp* op : opsOf(ops, HudItem::pings)) {
      centres.push_back(op->ellipses[0].center());
    }
    return centres;
  };
  const QPointF firstPing(1280.0 / 6, 120);
  auto has = [](const std::vector<QPointF>& v, QPointF p) {
    return std::any_of(v.begin(), v.end(),
                       [&](QPointF q) { return std::abs(q.x() - p.x()) < 1e-9 && std::abs(q.y() - p.y()) < 1e-9; });
  };
  EXPECT_TRUE(has(pingCentres(0.0), firstPing));
  EXPECT_TRUE(has(pingCentres(1.49), firstPing));
  EXPECT_FALSE(has(pingCentres(1.5), firstPing));
  EXPECT_FALSE(has(pingCentres(9.9), firstPing));
  EXPECT_TRUE(has(pingCentres(10.0), firstPing));

  const MissionControlMetrics none = missionControlMetrics(0, 0, 0, 0);
  EXPECT_EQ(none.width, 1);
  EXPECT_EQ(none.height, 1);
  const MissionControlMetrics tall = missionControlMetrics(1280, 960, 0, 82.8);
  EXPECT_EQ(tall.height, 960);
  EXPECT_DOUBLE_EQ(tall.textSize, 23.04);
  EXPECT_DOUBLE_EQ(tall.radarRadius, 595.2);
  EXPECT_DOUBLE_EQ(tall.baseline, 98.8);
}

// Share of pixels in a band of rows (y up, bottom row 0) and columns that carry ink.
double inkShare(const QImage& layer, int x0, int x1, int y0, int y1) {
  int inked = 0, total = 0;
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(layer.height() - 1 - y));
    for (int x = x0; x < x1; ++x) {
      inked += qAlpha(row[x]) > 100;
      ++total;
    }
  }
  return total ? static_cast<double>(inked) / total : 0;
}

TEST(MissionControlRenderTest, DrawsTheTelemetryWhereTheLayoutPutsIt) {
  const double t = 8.2e8 + 0.25;
  const QImage low = drawMissionControlHUD(1280, 720, t, 0);
  const QImage high = drawMissionControlHUD(1280, 720, t, 82.8);
  ASSERT_EQ(low.size(), QSize(1280, 720));
  // The top left row ("ALT ...km") stands on y = 16 + 4 x 24.192 without the bar and 82.8 higher with it; its
  // capitals reach about 12 px up. With the bar, nothing bright lies where it was.
  EXPECT_GT(inkShare(low, 18, 90, 113, 122), 0.1);
  EXPECT_LT(inkShare(high, 18, 90, 113, 122), 0.02);
  EXPECT_GT(inkShare(high, 18, 90, 196, 205), 0.1);
  // The clock's row at the top does not move.
  EXPECT_EQ(inkShare(low, 560, 720, 660, 700), inkShare(high, 560, 720, 660, 700));
  EXPECT_GT(inkShare(low, 560, 720, 660, 700), 0.05);
}

TEST(MissionControlRenderTest, DrawsTheKeptPictures) {
  // Pictures of the display drawn by stroking every item, before the display was split into steps and the grid
  // laid from its kept coverage: with the bar, the blink dot and a ping at t = 8.2e8 + 0.25; without the bar, the
  // blink dot off and another ping at 8.2e8 + 7.3; a 4:3 extent with bar and safe area. Stored unpremultiplied
  // (PNG), so a channel may differ by a level or two after premultiplying again, never more.
  struct Case {
    const char* file;
    int width, height;
    double time;
    double inset;
  };
  // One set of kept strokes across all cases: each size measures its own, and the second pass reuses them.
  MissionControlStrokes strokes;
  for (const Case& c : {Case{"hud-bar-blink-ping.png", 1280, 720, 8.2e8 + 0.25, 82.8},
                        Case{"hud-tall-safe-area.png", 1280, 960, 8.2e8 + 3.9, 118.8},
                        Case{"hud-no-bar.png", 1280, 720, 8.2e8 + 7.3, 0}}) {
    const QImage kept = QImage(QString::fromStdString(std::string(VIDLARK_TEST_DATA_DIR) + "/missioncontrol/" + c.file))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(kept.size(), QSize(c.width, c.height)) << c.file;
    // Stroked afresh, laid from coverage measured now, and laid from the coverage kept by the pass before.
    for (const auto& [strokesUsed, how] : {std::pair{static_cast<MissionControlStrokes*>(nullptr), "stroked"},
                                           std::pair{&strokes, "measured"}, std::pair{&strokes, "kept"}}) {
      SCOPED_TRACE(how);
      const QImage drawn = drawMissionControlHUD(c.width, c.height, c.time, c.inset, strokesUsed);
      ASSERT_EQ(drawn.format(), QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(drawn.size(), kept.size());
      int worst = 0, inked = 0;
      for (int y = 0; y < c.height; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
        for (int x = 0; x < c.width; ++x) {
          worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                            std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
          inked += qAlpha(b[x]) > 0;
        }
      }
      EXPECT_LE(worst, 2) << c.file;
      EXPECT_GT(inked, 20000) << c.file;
    }
  }
}

TEST(MissionControlRenderTest, KeepsTheCoverageOfEveryStillLine) {
  // A still line whose stroke reached past the bounds read would be stroked every frame again: correct, but the
  // display's cost would come back unnoticed.
  MissionControlStrokes strokes;
  int still = 0;
  for (const HudOp& op : missionControlDrawing(1280, 720, 8.2e8 + 0.25, 82.8, missionControlMeasure())) {
    if (!isStillStroke(op)) {
      continue;
    }
    ++still;
    EXPECT_NE(strokes.coverageOf(op, 1280, 720), nullptr) << static_cast<int>(op.item);
    // Asked again, the kept coverage is handed back rather than measured anew.
    EXPECT_EQ(strokes.coverageOf(op, 1280, 720), strokes.coverageOf(op, 1280, 720));
  }
  EXPECT_GE(still, 6);
}

TEST(MissionControlRenderTest, KeepsTheInputExtent) {
  gfx::Context context(1);
  for (const gfx::Rect& extent : {gfx::Rect{0, 0, 1280, 720}, gfx::Rect{0, -120, 1280, 960}}) {
    const gfx::Image input = gfx::Image::constantColor({0.5, 0.5, 0.5}).cropped(extent);
    const gfx::Image out = applyMissionControl(input, 8.2e8, 82.8);
    EXPECT_EQ(out.extent(), extent);
    // The feed is a dark green monochrome: green leads in an untouched spot.
    const gfx::Pixel p = context.pixelAt(out, 300, 300);
    EXPECT_GT(p.g, p.r);
    EXPECT_GT(p.g, p.b);
  }
  const gfx::Image empty = applyMissionControl(gfx::Image(), 0, 0);
  EXPECT_TRUE(empty.isEmpty());
}

}  // namespace
}  // namespace vidlark::effects
