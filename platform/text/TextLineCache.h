#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/FontTable.h"
#include "platform/text/TextLine.h"

namespace vidlark::text {

// The last few lines laid out, by font name, size and text, so that a drawing repeated every frame lays out a text
// once, when it changes. Belongs to one thread, like the lines.
class TextLineCache {
 public:
  explicit TextLineCache(std::size_t capacity = 4) : capacity_(capacity) {}

  // `table` must outlive the cache.
  TextLine line(std::string_view fontName, double pixelSize, const QString& text,
                const FontTable& table = FontTable::standard());

  std::size_t size() const { return entries_.size(); }
  // Lines laid out since the cache was made (misses).
  std::size_t layouts() const { return layouts_; }

 private:
  struct Entry {
    std::string fontName;
    double pixelSize = 0;
    const FontTable* table = nullptr;
    QString text;
    TextLine line;
  };

  std::size_t capacity_;
  std::vector<Entry> entries_;
  std::size_t layouts_ = 0;
};

}  // namespace vidlark::text
