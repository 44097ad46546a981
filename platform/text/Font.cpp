/*
 * Builds a Font from a named FontTable entry. It loads the entry's files through the thread's
 * GlyphCache and derives the Qt fonts that lay the text out. The first file that loads becomes the
 * primary face, the fallbacks that load are appended after it, and the primary face alone sets the
 * layout size and the metrics. The faces are split by colour into a text QFont and an optional
 * emoji QFont.
 */
#include "platform/text/Font.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vidlark::text {

namespace {

// The first family goes to the constructor and the full list to setFamilies, so Qt tries the
// families in order. When merging is false, NoFontMerging keeps Qt from reaching for faces outside
// that list.
QFont qtFont(const QStringList& families, const QRawFont& style, int pixelSize, bool merging) {
  QFont font(families.value(0));
  font.setFamilies(families);
  font.setWeight(static_cast<QFont::Weight>(style.weight()));
  font.setStyle(style.style());
  font.setPixelSize(pixelSize);
  // Outlines are scaled from the layout size, so nothing may be fitted to that size's pixel grid.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(merging ? QFont::PreferDefault : QFont::NoFontMerging);
  return font;
}

}  // namespace

Font Font::named(std::string_view name, double pixelSize, const FontTable& table) {
  Font font;
  // A NaN, infinite, zero or negative size returns the default Font with no faces, which isValid()
  // reports as invalid.
  if (!std::isfinite(pixelSize) || pixelSize <= 0) {
    return font;
  }
  font.pixelSize_ = pixelSize;
  GlyphCache& cache = GlyphCache::forThisThread();
  const FontEntry& entry = table.entry(name);
  // Only the first file that loads is kept. The break stops later files in the list from becoming
  // extra primary faces.
  for (const auto& file : entry.files) {
    if (auto face = cache.face(file)) {
      font.faces_.push_back(std::move(face));
      break;
    }
  }
  if (font.faces_.empty()) {
    return font;
  }
  for (const auto& file : entry.fallbacks) {
    // A fallback that names a file already loaded is skipped, so a file listed both as a primary
    // and as a fallback appears only once.
    auto known =
        std::find_if(font.faces_.begin(), font.faces_.end(), [&](const auto& face) { return face->file == file; });
    if (known != font.faces_.end()) {
      continue;
    }
    if (auto face = cache.face(file)) {
      font.faces_.push_back(std::move(face));
    }
  }

  const Face& primary = *font.faces_.front();
  // One pixel per font unit: a face with 1000 or 2048 units per em lays out at 1000 or 2048
  // pixels. A face outside 16 to 16384 units is clamped into that range.
  font.layoutSize_ = std::clamp(static_cast<int>(std::lround(primary.unitsPerEm)), 16, 16384);
  QStringList textFamilies;
  QStringList emojiFamilies;
  for (const auto& face : font.faces_) {
    QStringList& into = face->colour ? emojiFamilies : textFamilies;
    if (!into.contains(face->family)) {
      into.append(face->family);
    }
  }
  font.textFont_ = qtFont(textFamilies, primary.raw, font.layoutSize_, entry.systemFallback);
  if (!emojiFamilies.isEmpty()) {
    // Characters the colour face lacks fall back to the text faces.
    QFont emoji = qtFont(emojiFamilies + textFamilies, primary.raw, font.layoutSize_, entry.systemFallback);
    // Reset to normal so the primary face's weight and style do not carry over when Qt matches the
    // colour face.
    emoji.setWeight(QFont::Normal);
    emoji.setStyle(QFont::StyleNormal);
    font.emojiFont_ = emoji;
  }
  return font;
}

double Font::ascent() const {
  // The raw face is sized at unitsPerEm pixels, so its ascent is in font units. For example, 770
  // units times 24 / 1000 gives 18.48 pixels. A font with no faces returns 0.
  return faces_.empty() ? 0.0 : faces_.front()->raw.ascent() * scale(*faces_.front());
}

double Font::descent() const {
  return faces_.empty() ? 0.0 : faces_.front()->raw.descent() * scale(*faces_.front());
}

}  // namespace vidlark::text
