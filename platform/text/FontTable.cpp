/*
 * Holds the fixed table that maps the font names the drawing code asks for to font files in the
 * system font folders, and looks names up in it. Each entry lists its primary files in order of
 * preference, plus a fallback list built by fallbacks(). A name that is not in the table gets the
 * regular sans entry. The table is built once, on the first call to standard().
 */
#include "platform/text/FontTable.h"

#include <utility>

namespace vidlark::text {

namespace {

// The file names are appended directly to these folder prefixes, so each prefix must end in a
// slash.
const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kNoto = "/usr/share/fonts/truetype/noto/";

// Symbols (U+25B6 and friends) come from DejaVu, then the Noto symbol faces; colour emoji come last.
std::vector<std::string> fallbacks(const std::string& firstDejaVu, const std::string& secondDejaVu) {
  // An empty second name is left out: fallbacks(a, "") gives five paths (a, then four fixed
  // files), and a non-empty second name gives six.
  std::vector<std::string> files{kDejaVu + firstDejaVu};
  if (!secondDejaVu.empty()) {
    files.push_back(kDejaVu + secondDejaVu);
  }
  files.push_back(kNoto + "NotoSansSymbols2-Regular.ttf");
  files.push_back(kNoto + "NotoSansSymbols-Regular.ttf");
  files.push_back(kNoto + "NotoSans-Regular.ttf");
  // The colour face goes last, so every text face is tried before it and Font::named puts it in
  // the emoji families.
  files.push_back(kNoto + "NotoColorEmoji.ttf");
  return files;
}

}  // namespace

FontTable::FontTable(std::map<std::string, FontEntry, std::less<>> entries, FontEntry fallbackEntry)
    : entries_(std::move(entries)), fallbackEntry_(std::move(fallbackEntry)) {}

const FontTable& FontTable::standard() {
  // A function-local static, built once even when several threads call this at the same time.
  // Every entry keeps systemFallback at its default of true.
  static const FontTable table(
      {
          {"HelveticaNeue-Bold",
           {{kUrw + "NimbusSans-Bold.otf", kDejaVu + "DejaVuSans-Bold.ttf"}, fallbacks("DejaVuSans-Bold.ttf", "")}},
          {"Menlo-Bold", {{kDejaVu + "DejaVuSansMono-Bold.ttf"}, fallbacks("DejaVuSans-Bold.ttf", "")}},
          {"Menlo", {{kDejaVu + "DejaVuSansMono.ttf"}, fallbacks("DejaVuSans.ttf", "")}},
          {"Courier-Bold",
           {{kUrw + "NimbusMonoPS-Bold.otf", kDejaVu + "DejaVuSansMono-Bold.ttf"},
            fallbacks("DejaVuSansMono-Bold.ttf", "DejaVuSans-Bold.ttf")}},
          // A heavy condensed sans for the cable-channel caption.
          {"Impact",
           {{kUrw + "NimbusSansNarrow-Bold.otf", kDejaVu + "DejaVuSansCondensed-Bold.ttf"},
            fallbacks("DejaVuSansCondensed-Bold.ttf", "DejaVuSans-Bold.ttf")}},
      },
      FontEntry{{kUrw + "NimbusSans-Regular.otf", kDejaVu + "DejaVuSans.ttf"}, fallbacks("DejaVuSans.ttf", "")});
  return table;
}

const FontEntry& FontTable::entry(std::string_view name) const {
  // The transparent std::less<> comparator lets find take the string_view directly, without
  // building a std::string. A name that is not found gets fallbackEntry_.
  auto found = entries_.find(name);
  return found == entries_.end() ? fallbackEntry_ : found->second;
}

}  // namespace vidlark::text
