#include "platform/text/Font.h"

#include <algorithm>
#include <cmath>

namespace vidlark::text {

Font Font::named(std::string_view name, double pixelSize, const FontTable& table) {
  Font font;
  if (!std::isfinite(pixelSize) || pixelSize <= 0) {
    return font;
  }
  font.pixelSize_ = pixelSize;
  GlyphCache& cache = GlyphCache::forThisThread();
  const FontEntry& entry = table.entry(name);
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
    auto known =
        std::find_if(font.faces_.begin(), font.faces_.end(), [&](const auto& face) { return face->file == file; });
    if (known != font.faces_.end()) {
      continue;
    }
    if (auto face = cache.face(file)) {
      font.faces_.push_back(std::move(face));
    }
  }
  return font;
}

double Font::ascent() const {
  return faces_.empty() ? 0.0 : faces_.front()->raw.ascent() * scale(*faces_.front());
}

double Font::descent() const {
  return faces_.empty() ? 0.0 : faces_.front()->raw.descent() * scale(*faces_.front());
}

std::size_t Font::faceFor(char32_t codePoint, bool emojiPresentation) const {
  if (emojiPresentation) {
    for (std::size_t i = 0; i < faces_.size(); ++i) {
      if (faces_[i]->colour && faces_[i]->raw.supportsCharacter(codePoint)) {
        return i;
      }
    }
  }
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i]->raw.supportsCharacter(codePoint)) {
      return i;
    }
  }
  return 0;
}

}  // namespace vidlark::text
