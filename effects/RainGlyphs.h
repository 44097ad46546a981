#pragma once

#include <QChar>

#include <array>
#include <cstddef>
#include <unordered_map>

#include "platform/text/Font.h"
#include "platform/text/TextLine.h"

namespace vidlark::effects {

// The characters of the digital rain, in the order the rain indexes them.
inline constexpr std::size_t kRainGlyphCount = 42;
const std::array<QChar, kRainGlyphCount>& rainGlyphs();

// One laid-out line per rain character, made the first time the character is drawn and reused for every later
// draw in every colour: a line carries only its font, the colour comes from the drawing call. The rain asks only
// for its own characters, so the cache never holds more than kRainGlyphCount lines.
class RainGlyphLineCache {
 public:
  // The cached line of `glyph`, made in `font` when the cache has none yet (a later call with another font gets
  // the line made first).
  const text::TextLine& line(QChar glyph, const text::Font& font);

  // Lines made so far; a line is never dropped, so this is also how many were ever laid out.
  std::size_t size() const { return lines_.size(); }

 private:
  std::unordered_map<char16_t, text::TextLine> lines_;
};

// The rain's line cache of the calling thread, made on first use and kept for the life of the thread. The lines
// hold font engines, which belong to the thread that made them; the compositor's render thread is the one thread
// that draws the rain while the program runs, so there it is the one cache of the process.
RainGlyphLineCache& rainGlyphLineCache();

}  // namespace vidlark::effects
