/*
 * Keeps a small most-recently-used list of laid-out lines, found by linear search on size, table,
 * font name and text.
 */
#include "platform/text/TextLineCache.h"

#include <algorithm>

namespace vidlark::text {

TextLine TextLineCache::line(std::string_view fontName, double pixelSize, const QString& text, const FontTable& table) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    // Tables are matched by address, which is why the table must outlive the cache.
    return entry.pixelSize == pixelSize && entry.table == &table && entry.fontName == fontName && entry.text == text;
  });
  if (found != entries_.end()) {
    // The most recent first, so the oldest goes when the cache is full.
    std::rotate(entries_.begin(), found, found + 1);
    return entries_.front().line;
  }
  ++layouts_;
  Entry entry{std::string(fontName), pixelSize, &table, text, TextLine(Font::named(fontName, pixelSize, table), text)};
  // A capacity of 0 acts as 1, so the new line is always kept.
  if (entries_.size() >= std::max<std::size_t>(1, capacity_)) {
    entries_.pop_back();
  }
  entries_.insert(entries_.begin(), std::move(entry));
  return entries_.front().line;
}

}  // namespace vidlark::text
