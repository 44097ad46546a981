#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "bar/LowerThirdBarText.h"
#include "platform/text/FontTable.h"
#include "platform/text/TextLine.h"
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
// Belongs to one thread (the render thread). A text is laid out and drawn once, without colours
// (LowerThirdBarText), by the text maker: beside the frames when one is given, and until it is ready the bar keeps
// the text it showed. Frames lay that drawing onto the fill in the current colours: a static bar once, a scrolling
// one in bar-wide tiles as they come into view, so that a moving frame costs a copy of the rows it shows, however
// long the text. Scrolling copies are placed on whole pixels; the glyphs of a copy keep their quarter-pixel places.
class LowerThirdBar {
 public:
  // Seconds since 1 January 2001 00:00:00 UTC.
  using ReferenceClock = std::function<double()>;
  // Runs `job` later, on a thread other than the frames', every job on that same thread, one at a time (the fonts a
  // text is laid out with stay on the thread that made them). Empty: a text is made at once, in the frame that
  // first shows it.
  using TextMaker = std::function<void(std::function<void()> job)>;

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

  // `fonts` must outlive the bar and every text it hands to `maker`.
  explicit LowerThirdBar(ReferenceClock clock = systemReferenceClock(),
                         const text::FontTable& fonts = text::FontTable::standard(), TextMaker maker = {});
  ~LowerThirdBar();
  LowerThirdBar(const LowerThirdBar&) = delete;
  LowerThirdBar& operator=(const LowerThirdBar&) = delete;

  // The bar bitmap (1280 x max(1, lift + 83), top row first), or a null image when it cannot be made. `textLift`
  // is 36 with the video-call safe area, else 0. A frame that shows what the last one showed is the same bitmap.
  QImage render(const LowerThirdBarSettings& settings, double textLift);

  // The compositor's bar step: nothing while the bar is off (`lowerThirdEnabled`), else the bar image of this
  // frame's settings, lifted by the safe band when the video-call safe area is on (a null image when the bitmap
  // cannot be made).
  std::optional<QImage> layer(const SharedSettings& settings);

  // Whether every pixel of the last bitmap is opaque (the fill is).
  bool lastFrameOpaque() const { return lastOpaque_; }
  // Whether the text the last frame asked for is still being made (the bar shows the one it showed before).
  bool textPending() const { return !wanted_.isEmpty() && (!shown_ || shown_->text() != wanted_); }
  // Texts handed to the maker since the bar was made.
  std::size_t textsAsked() const { return textsAsked_; }

  // 36 (0.05 of 720) when the bar and the video-call safe area are both on, else 0.
  static double textLift(bool barOn, bool safeAreaOn) { return barOn && safeAreaOn ? 36.0 : 0.0; }

  // The text placement of a frame at clock reading `tb`, in exact numbers, laid out on the calling thread.
  static LowerThirdBarLayout layout(const LowerThirdBarSettings& settings, double textLift, double tb,
                                    const text::FontTable& fonts = text::FontTable::standard());

  // The measures both share. The baseline that centres `ink` in the text band above `lift`.
  static double baselineY(double lift, const text::LineBounds& ink);
  // The origin of a static line with that ink box.
  static double staticOriginX(LowerThirdTextAlignment alignment, const text::LineBounds& ink);
  // How far the marquee has moved into its cycle at `tb`: fmod(speed x tb, cw), 0 when that is not a number.
  static double scrollOffset(double speed, double tb, double cycleWidth);
  // Quarter-pixel steps: the whole-pixel part (rounded down) and the phase 0 to 3; and the value they stand for.
  static std::pair<long long, int> quarterPixels(double value);
  static double quarterPixelValue(double value);

  static ReferenceClock systemReferenceClock();

 private:
  struct Mailbox;

  const QImage& background(int height, QColor barColor, double opacity);
  // The text to draw this frame for `trimmed`: the made one, else (while it is being made) the one shown before.
  std::shared_ptr<const LowerThirdBarText> textFor(const QString& trimmed);
  QImage staticFrame(const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text,
                     const LowerThirdBarSettings& settings, QRgb textColor);
  QImage scrollingFrame(const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text,
                        const LowerThirdBarSettings& settings, QRgb textColor, double tb);
  // Columns [1280 index, 1280 (index + 1)) of the endless row of the cycle's copies, laid onto the fill.
  QImage tile(long long index, const QImage& fill, const std::shared_ptr<const LowerThirdBarText>& text, QRgb textColor,
              bool shadow);

  ReferenceClock clock_;
  const text::FontTable& fonts_;
  std::tuple<int, QRgb, double> backgroundKey_{0, 0, -1};
  QImage background_;
  bool backgroundOpaque_ = false;

  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<const LowerThirdBarText> shown_;
  QString wanted_;
  std::size_t textsAsked_ = 0;

  // What the last bitmap was drawn from: the text, the fill, the text colour and shadow, the static alignment or
  // (-1) scrolling, and the scrolled window's first column. A frame that would draw the same gets the same bitmap.
  using FrameKey = std::tuple<std::shared_ptr<const LowerThirdBarText>, qint64, QRgb, bool, int, long long>;
  FrameKey lastKey_{};
  QImage lastFrame_;
  bool lastOpaque_ = false;
  // The scrolling text laid onto the fill, bar-wide tiles of the endless row of copies by their index, for what
  // they were drawn from.
  using TileKey = std::tuple<std::shared_ptr<const LowerThirdBarText>, qint64, QRgb, bool>;
  TileKey tileKey_{};
  std::map<long long, QImage> tiles_;
  QImage window_;

  TextMaker maker_;  // last: a maker that owns its thread stops it first
};

// Typographic width of `text` in the bar's font at `fontSize` pixels, untrimmed: the measure the bar previews use
// to decide when their marquee scrolls and how wide a cycle is. The same line measure the bar draws with.
double lowerThirdTextWidth(const QString& text, double fontSize);

}  // namespace vidlark
