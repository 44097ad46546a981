#pragma once

#include <QStringView>

#include <cstdint>

namespace vidlark {

// A colour setting: six hexadecimal digits RRGGBB without "#" ("188A8A"); the opacity is never part of it.
//
// Reading is lenient, as every reader of a colour setting (the compositor, the box styling, the bar, the
// windows' swatches) does it alike: white space and newlines are trimmed from both ends, every "#" is removed,
// and the rest is scanned from its start as one unsigned 64-bit hexadecimal number (leading white space and an
// optional "0x" skipped, stopping at the first other character). Only the low 24 bits count, as 0xRRGGBB.
// Consequences worth knowing: nothing that scans (an empty string, a sign such as "-188A8A", a first letter
// beyond f) reads as black; up to 16 digits only the last six matter ("FF188A8A" is 188A8A); a number too long
// for 64 bits saturates to all ones, so it reads as white.
struct HexColor {
  std::uint32_t rgb = 0;  // 0xRRGGBB

  static HexColor fromHexString(QStringView text);

  // The channels from 0 to 1.
  double red() const { return ((rgb >> 16) & 0xFF) / 255.0; }
  double green() const { return ((rgb >> 8) & 0xFF) / 255.0; }
  double blue() const { return (rgb & 0xFF) / 255.0; }

  friend bool operator==(const HexColor&, const HexColor&) = default;
};

}  // namespace vidlark
