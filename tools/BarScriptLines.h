#pragma once

#include <QString>

#include <vector>

namespace vidlark::tools {

// A line of bar text in each script the bar draws, and the emoji, marks and missing characters it must handle: for
// the sheets and benchmarks of the bar.
inline std::vector<QString> barScriptLines() {
  return {
      QStringLiteral("Jane Doe, Head of Research"),
      QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"),
      QString::fromUtf16(u"CEO \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 2024"),
      QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
      QString::fromUtf16(u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0928\u092E\u0938\u094D\u0924\u0947"),
      QString::fromUtf16(u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A"),
      QString::fromUtf16(u"\u4F60\u597D\u4E16\u754C \u65B0\u95FB"),
      QString::fromUtf16(u"\uC548\uB155\uD558\uC138\uC694 \uC624\uB298\uC758 \uB274\uC2A4"),
      QString::fromUcs4(U"\U0001F3B5 Song \u2014 Band \u26C5 \u2705\u2B50\u26A1 \u263A \u263A\uFE0F"),
      QString::fromUcs4(U"Cafe\u0301 cr\u00E8me \u0378 (no font has U+0378)"),
  };
}

}  // namespace vidlark::tools
