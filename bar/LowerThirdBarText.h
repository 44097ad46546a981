#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/text/FontTable.h"
#include "platform/text/TextLine.h"
#include "settings/LowerThirdTextAlignment.h"

namespace vidlark {

// A line of bar text drawn once without its colours, so that it can be laid onto the bar in any colour, with or
// without its shadow, as often as needed: the coverage of its one-colour glyphs, the coverage of their shadow (already
// moved by the shadow's offset) and its colour glyphs as pictures of their own. Rows are those of the bar bitmap, top
// row first: the same with and without the safe-area lift, which only adds rows below the text. Columns count from
// the line's origin (for a static line, from the bar's left edge).
struct BarTextCoverage {
  struct Picture {
    int x = 0;
    int y = 0;
    QImage image;  // premultiplied ARGB32
  };

  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> glyphs;  // width x height, top row first
  std::vector<std::uint8_t> shadow;  // the same place
  std::vector<Picture> pictures;

  bool isEmpty() const { return (width <= 0 || height <= 0) && pictures.empty(); }
  std::size_t byteSize() const;
};

// The bar's text, laid out and drawn: the trimmed line as each alignment places it, and the scrolling cycle (the
// line followed by the separator). Made on the thread whose fonts it uses; afterwards plain pixels, read on any
// thread.
class LowerThirdBarText {
 public:
  // The cycle and where it draws: copies stand `width` apart; `inkX` is the x of its ink box.
  struct Cycle {
    BarTextCoverage coverage;
    double width = 0;
    double inkX = 0;
  };

  // Lays `trimmed` (not empty) out in the bar's font from `fonts` on the calling thread's font engines and draws it.
  static std::shared_ptr<const LowerThirdBarText> make(const QString& trimmed, const text::FontTable& fonts);

  const QString& text() const { return text_; }
  // The trimmed line's ink box.
  const text::LineBounds& bounds() const { return bounds_; }
  // Whether the line scrolls when it is not forced to: its ink is wider than the bar's scroll threshold.
  bool tooWide() const { return tooWide_; }
  // The static line placed by `alignment`, in bar columns; empty when the text always scrolls.
  const BarTextCoverage& line(LowerThirdTextAlignment alignment) const;
  // Nothing when a cycle would be narrower than a pixel (no usable font): such a text never scrolls.
  const std::optional<Cycle>& cycle() const { return cycle_; }
  // Whether the bar scrolls this text, `forced` by feed mode or the always-scroll switch.
  bool scrolls(bool forced) const { return cycle_ && (tooWide_ || forced); }

 private:
  QString text_;
  text::LineBounds bounds_;
  bool tooWide_ = false;
  std::array<BarTextCoverage, 3> lines_;
  std::optional<Cycle> cycle_;
};

}  // namespace vidlark
