#pragma once

#include <QString>

#include <iterator>

namespace vidlark::bench {

// A headline ticker of `length` characters in many scripts (Latin, Hebrew, Arabic, Devanagari, Thai, Chinese,
// Korean, emoji), as a feed in several languages gives it.
inline QString mixedTicker(int length) {
  const QString headlines[] = {
      QStringLiteral("Markets close higher as rates hold steady"),
      QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D7\u05D3\u05E9\u05D5\u05EA"),
      QString::fromUtf16(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
      QString::fromUtf16(u"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0928\u092E\u0938\u094D\u0924\u0947"),
      QString::fromUtf16(u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A \u0E02\u0E48\u0E32\u0E27"),
      QString::fromUtf16(u"\u4F60\u597D\u4E16\u754C \u4ECA\u65E5\u65B0\u95FB"),
      QString::fromUtf16(u"\uC548\uB155\uD558\uC138\uC694 \uC624\uB298\uC758 \uB274\uC2A4"),
      QString::fromUcs4(U"\U0001F3B5 Song \u2014 Band \u26C5 72\u00B0F"),
  };
  QString text;
  for (int i = 0; text.size() < length; ++i) {
    text += headlines[i % std::size(headlines)] + QString::fromUtf16(u"   \u2022   ");
  }
  return text.left(length);
}

}  // namespace vidlark::bench
