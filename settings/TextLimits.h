#pragma once

#include <QString>

#include <optional>

namespace vidlark {

// The longest texts the bar takes, in UTF-16 code units (as a text field counts them). Outside text is cut where it
// enters, so that no feed, player or server can make the bar lay out or draw more than this.
struct TextLimits {
  // One headline of a feed, or the now-playing line of a player.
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

// The cut typed text when `stored` is longer than its limit (and a log line saying so), nothing when it fits: a
// reader stores the cut text back, so a long stored text is cut once.
std::optional<QString> cutLongTypedText(const QString& stored);

}  // namespace vidlark
