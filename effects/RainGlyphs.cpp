/*
 * Provides the rain's 42 characters, built once from a fixed string. It also provides a per-thread
 * cache that lays out each character's text line on first request and returns that same line on
 * later requests.
 */
#include "effects/RainGlyphs.h"

#include <QString>

namespace vidlark::effects {

const std::array<QChar, kRainGlyphCount>& rainGlyphs() {
  static const std::array<QChar, kRainGlyphCount> glyphs = [] {
    const char16_t* source = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%&";
    std::array<QChar, kRainGlyphCount> out{};
    for (std::size_t i = 0; i < kRainGlyphCount; ++i) {
      out[i] = QChar(source[i]);
    }
    return out;
  }();
  return glyphs;
}

const text::TextLine& RainGlyphLineCache::line(QChar glyph, const text::Font& font) {
  auto found = lines_.find(glyph.unicode());
  if (found != lines_.end()) {
    return found->second;
  }
  // emplace returns a reference into the map, and unordered_map references stay valid across later
  // inserts, so callers may keep it.
  return lines_.emplace(glyph.unicode(), text::TextLine(font, QString(glyph))).first->second;
}

RainGlyphLineCache& rainGlyphLineCache() {
  thread_local RainGlyphLineCache cache;
  return cache;
}

}  // namespace vidlark::effects
