#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark::text {

// Where a face named by the drawing code comes from: font files, tried in order until one loads, and the files
// asked, in order, for characters that face lacks; after them, unless `systemFallback` is off, the faces fontconfig
// names for the character's script. Faces are resolved by file so that every machine draws with the same outlines,
// whatever fontconfig would match. Colour faces among the fallbacks draw the characters shown as emoji.
struct FontEntry {
  std::vector<std::string> files;
  std::vector<std::string> fallbacks;
  bool systemFallback = true;
};

class FontTable {
 public:
  // `fallbackEntry` serves names the table does not hold.
  FontTable(std::map<std::string, FontEntry, std::less<>> entries, FontEntry fallbackEntry);

  // The installed faces that stand in for the names the layers ask for ("HelveticaNeue-Bold", "Menlo-Bold",
  // "Menlo", "Courier-Bold", "Impact"), with symbol and colour-emoji fallbacks.
  static const FontTable& standard();

  const FontEntry& entry(std::string_view name) const;
  bool contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

 private:
  std::map<std::string, FontEntry, std::less<>> entries_;
  FontEntry fallbackEntry_;
};

}  // namespace vidlark::text
