#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace vidlark {

// The longest texts the bar takes, in UTF-16 code units (as a text field counts them). Outside text is cut where it
// enters, so that no feed, player or server can make the bar lay out or draw more than this.
struct TextLimits {
  // One headline of a feed, the now-playing line of a player, a video's title as the bar shows it, or the weather
  // line.
  static constexpr int title = 300;
  // The place name of the weather line.
  static constexpr int place = 100;
  // The joined headlines of a feed.
  static constexpr int ticker = 2000;
  // The typed bar text; the text field's own limit.
  static constexpr int typedText = 2000;
};

// `text` when it fits in `limit`; else cut at the last character (grapheme cluster) boundary that leaves room for
// "…", which ends it.
QString cutToLimit(const QString& text, int limit);

// The cut text when `stored` is longer than `limit` (and a log line naming `what`), nothing when it fits: a reader
// stores the cut text back, so a long stored text is cut once.
std::optional<QString> cutLongStoredText(const QString& stored, int limit, std::string_view what);

// The same for the typed bar text and its limit.
std::optional<QString> cutLongTypedText(const QString& stored);

}  // namespace vidlark
