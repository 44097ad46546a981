/*
 * Turns a colour setting into 0xRRGGBB. It trims the text, strips every "#" and scans hexadecimal
 * digits into a 64-bit value, then keeps the low 24 bits.
 */
#include "settings/HexColor.h"

#include <QString>

#include <limits>

namespace vidlark {

namespace {

// Returns 0 to 15, or -1 for any other character, which ends the scan.
int hexDigit(QChar c) {
  if (c >= u'0' && c <= u'9') {
    return c.unicode() - u'0';
  }
  if (c >= u'a' && c <= u'f') {
    return c.unicode() - u'a' + 10;
  }
  if (c >= u'A' && c <= u'F') {
    return c.unicode() - u'A' + 10;
  }
  return -1;
}

}  // namespace

HexColor HexColor::fromHexString(QStringView text) {
  QString cleaned = text.trimmed().toString();
  cleaned.remove(u'#');
  qsizetype i = 0;
  // After trimming, white space can remain only behind a removed "#", as in "# 188A8A".
  while (i < cleaned.size() && cleaned[i].isSpace()) {
    ++i;
  }
  // An "0x" prefix counts only when a digit follows; otherwise the 0 alone is the number.
  if (i + 2 < cleaned.size() && cleaned[i] == u'0' && (cleaned[i + 1] == u'x' || cleaned[i + 1] == u'X') &&
      hexDigit(cleaned[i + 2]) >= 0) {
    i += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < cleaned.size(); ++i) {
    const int digit = hexDigit(cleaned[i]);
    if (digit < 0) {
      break;
    }
    // Checked before the shift, because a value above max >> 4 would lose its high bits; the
    // result then saturates to all ones, which reads as white.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
      overflow = true;
    }
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (overflow) {
    value = std::numeric_limits<std::uint64_t>::max();
  }
  // For example, "FF188A8A" scans to 0xFF188A8A and is masked to 0x188A8A.
  return HexColor{static_cast<std::uint32_t>(value & 0xFFFFFF)};
}

}  // namespace vidlark
