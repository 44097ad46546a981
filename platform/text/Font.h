#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/FontTable.h"
#include "platform/text/GlyphCache.h"

namespace vidlark::text {

// A named face at a size in pixels (fractional sizes are honoured), with the faces that stand in for characters it
// lacks. Belongs to the thread that made it, like the Qt font engines under it.
class Font {
 public:
  Font() = default;

  // Invalid (draws and measures nothing) when no file of the entry loads or the size is not a positive number.
  static Font named(std::string_view name, double pixelSize, const FontTable& table = FontTable::standard());

  bool isValid() const { return !faces_.empty(); }
  double pixelSize() const { return pixelSize_; }
  // Pixels per font unit of a face.
  double scale(const Face& face) const { return pixelSize_ / face.unitsPerEm; }
  // The primary face first, then the fallbacks in the table's order.
  const std::vector<std::shared_ptr<const Face>>& faces() const { return faces_; }

  double ascent() const;
  double descent() const;

  // The face that draws `codePoint`: the first that has it, colour faces first when emoji presentation is asked
  // for; the primary face (whose missing-glyph box then shows) when none has it.
  std::size_t faceFor(char32_t codePoint, bool emojiPresentation) const;

 private:
  std::vector<std::shared_ptr<const Face>> faces_;
  double pixelSize_ = 0;
};

}  // namespace vidlark::text
