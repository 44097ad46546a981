#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "tools/BarScriptLines.h"

namespace vidlark::bench {

// A headline ticker of `length` characters in many scripts (the bar's script lines one after another), as a feed in
// several languages gives it.
inline QString mixedTicker(int length) {
  const std::vector<QString> headlines = tools::barScriptLines();
  QString text;
  for (std::size_t i = 0; text.size() < length; ++i) {
    text += headlines[i % headlines.size()] + QString::fromUtf16(u"   \u2022   ");
  }
  return text.left(length);
}

}  // namespace vidlark::bench
