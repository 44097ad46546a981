#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/text/FontTable.h"
#include "platform/text/TextLine.h"
#include "platform/text/TextLineCache.h"
#include "settings/LowerThirdTextAlignment.h"
#include "settings/SharedSettings.h"

namespace vidlark {

// What the bar reads for one frame (the settings of the bar, with their defaults).
struct LowerThirdBarSettings {
  QColor barColor = QColor(0x18, 0x8A, 0x8A);
  QColor textColor = QColor(0xFF, 0xFF, 0xFF);
  // Alpha of the fill only; clamped to 0...1 before drawing.
  double opacity = 1.0;
  LowerThirdTextAlignment alignment = LowerThirdTextAlignment::center;
  // Pixels per second.
  double scrollSpeed = 90;
  bool textShadow = true;
  // Feed mode or the always-scroll switch: the text scrolls even when it fits.
  bool forceScroll = false;
  QString text;

  // A fresh reading of the suite: colours by the hex colour rule, forced scrolling by feed mode or, when that is
  // off, the always-scroll switch, and the text by SharedSettings::effectiveLowerThirdText.
  static LowerThirdBarSettings read(const SharedSettings& settings);
};

// Where the bar puts its text in one frame, in the bar's bottom-left coordinates.
struct LowerThirdBarLayout {
  int lift = 0;
  int height = 0;
  bool scrolling = false;
  // The line drawn at each copy: the trimmed text, or when scrolling the text followed by the separator. Empty
  // when there is no text to show.
  text::TextLine line;
  double baselineY = 0;
  std::vector<double> copiesX;
};

// The lower-third bar: a 1280-wide strip along the bottom of the published picture with the bar colour, a shading
// at its bottom edge, a white accent line along its top and one line of text, static or scrolling. The frame time
// of the marquee comes from the bar's own clock reading, not from the effects' time.
//
// Belongs to one thread (the render thread): its caches hold the laid-out lines, the glyph images and the fill
// between frames, so a frame costs a copy of the fill and the glyphs that show in it, however long the text.
class LowerThirdBar {
 public:
  // Seconds since 1 January 2001 00:00:00 UTC.
  using ReferenceClock = std::function<double()>;

  static constexpr int kWidth = 1280;
  static constexpr int kBandHeight = 83;  // 0.115 of 720, rounded
  static constexpr double kShadingHeight = 0.12 * kBandHeight;
  static constexpr double kAccentHeight = 0.035 * kBandHeight;
  static constexpr double kFontSize = 0.46 * kBandHeight;
  static constexpr double kTextBandHeight = kBandHeight - kAccentHeight;
  static constexpr double kSideMargin = 24;
  static constexpr double kScrollThreshold = kWidth - 2 * kSideMargin;
  static constexpr const char* kFontName = "HelveticaNeue-Bold";
  static const QString& separator();

  // `fonts` must outlive the bar.
  explicit LowerThirdBar(ReferenceClock clock = systemReferenceClock(),
                         const text::FontTable& fonts = text::FontTable::standard());

  // The bar bitmap (1280 x max(1, lift + 83), top row first), or a null image when it cannot be made. `textLift`
  // is 36 with the video-call safe area, else 0.
  QImage render(const LowerThirdBarSettings& settings, double textLift);

  // The compositor's bar step: nothing while the bar is off (`lowerThirdEnabled`), else the bar image of this
  // frame's settings, lifted by the safe band when the video-call safe area is on (a null image when the bitmap
  // cannot be made).
  std::optional<QImage> layer(const SharedSettings& settings);

  // 36 (0.05 of 720) when the bar and the video-call safe area are both on, else 0.
  static double textLift(bool barOn, bool safeAreaOn) { return barOn && safeAreaOn ? 36.0 : 0.0; }

  // The text placement of a frame at clock reading `tb`. Lines come from `lines` when given (laid out once per text).
  static LowerThirdBarLayout layout(const LowerThirdBarSettings& settings, double textLift, double tb,
                                    const text::FontTable& fonts = text::FontTable::standard(),
                                    text::TextLineCache* lines = nullptr);

  static ReferenceClock systemReferenceClock();

 private:
  const QImage& background(int height, QColor barColor, double opacity);
  // Draws the line with its baseline origins at (x, originY), y-up, in quarter pixels, with the bar's shadow.
  void drawText(QImage& frame, const text::TextLine& line, const std::vector<double>& originsX, double originY,
                QColor color, bool shadow);

  ReferenceClock clock_;
  const text::FontTable& fonts_;
  std::tuple<int, QRgb, double> backgroundKey_{0, 0, -1};
  QImage background_;
  text::TextLineCache lines_;
  // The shadow's coverage summed over the glyphs of a frame, one entry per pixel.
  std::vector<std::uint16_t> shadowSum_;
  // The last bitmap and what it was drawn from (the fill, the text, its colour and shadow, and every copy's place
  // in quarter pixels): a frame that would draw the same gets the same bitmap back.
  using FrameKey = std::tuple<qint64, QString, QRgb, bool, long long, int, std::vector<std::pair<long long, int>>>;
  FrameKey lastKey_;
  QImage lastFrame_;
};

// Typographic width of `text` in the bar's font at `fontSize` pixels, untrimmed: the measure the bar previews use
// to decide when their marquee scrolls and how wide a cycle is. The same line measure the bar draws with.
double lowerThirdTextWidth(const QString& text, double fontSize);

}  // namespace vidlark
