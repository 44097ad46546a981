#pragma once

#include <QFont>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/FontTable.h"
#include "platform/text/GlyphCache.h"

namespace vidlark::text {

// A named face at a size in pixels (fractional sizes are honoured), with the faces that stand in for characters it
// lacks. Lines are laid out by Qt at layoutSize() pixels, where the named face has one pixel per font unit, and
// scaled to the pixel size, so that advances stay exact at every size. Belongs to the thread that made it, like the
// Qt font engines under it.
class Font {
 public:
  Font() = default;

  // Invalid (draws and measures nothing) when no file of the entry loads or the size is not a positive number.
  static Font named(std::string_view name, double pixelSize, const FontTable& table = FontTable::standard());

  bool isValid() const { return !faces_.empty(); }
  double pixelSize() const { return pixelSize_; }
  // Pixels per font unit of a face.
  double scale(const Face& face) const { return pixelSize_ / face.unitsPerEm; }
  // The primary face first, then the fallbacks of the table that load, in its order.
  const std::vector<std::shared_ptr<const Face>>& faces() const { return faces_; }

  double ascent() const;
  double descent() const;

  // The size, in pixels, that lines are laid out at.
  int layoutSize() const { return layoutSize_; }
  // The Qt font for text at layoutSize(): the primary face's family and style, then the fallbacks' families.
  const QFont& textFont() const { return textFont_; }
  // The Qt font for characters shown as emoji: the colour face first; nothing when the table names none.
  const std::optional<QFont>& emojiFont() const { return emojiFont_; }

 private:
  std::vector<std::shared_ptr<const Face>> faces_;
  double pixelSize_ = 0;
  int layoutSize_ = 1000;
  QFont textFont_;
  std::optional<QFont> emojiFont_;
};

}  // namespace vidlark::text
