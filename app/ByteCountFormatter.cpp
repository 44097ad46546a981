/*
 * Formats a byte count in decimal units using exact integer rounding. Each unit is tried in turn
 * from KB upward, and the first one whose rounded value stays below 1,000 of that unit is used;
 * EB, the last, takes any value.
 */
#include "app/ByteCountFormatter.h"

#include <array>

namespace vidlark {
namespace {

// One unit: its suffix, its size in bytes, and how many decimals it shows at most.
struct Unit {
  const char* name;
  unsigned __int128 bytes;  // one of the unit
  int decimals;
};

constexpr unsigned __int128 kKilo = 1000;
constexpr std::array<Unit, 6> kUnits{{
    {"KB", kKilo, 0},
    {"MB", kKilo* kKilo, 1},
    {"GB", kKilo* kKilo* kKilo, 2},
    {"TB", kKilo* kKilo* kKilo* kKilo, 2},
    {"PB", kKilo* kKilo* kKilo* kKilo* kKilo, 2},
    {"EB", kKilo* kKilo* kKilo* kKilo* kKilo* kKilo, 2},
}};

}  // namespace

QString formatByteCount(std::int64_t bytes) {
  if (bytes < 0) {
    bytes = 0;
  }
  if (bytes < 1000) {
    return QString::number(bytes) + (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
  }
  const auto value = static_cast<unsigned __int128>(bytes);
  for (std::size_t index = 0; index < kUnits.size(); ++index) {
    const Unit& unit = kUnits[index];
    unsigned __int128 scale = 1;
    for (int digit = 0; digit < unit.decimals; ++digit) {
      scale *= 10;
    }
    // Integer arithmetic throughout, so that the rounding is exact for every size.
    const unsigned __int128 step = unit.bytes / scale;
    // step is the value of the last digit shown. For MB with one decimal it is 1,000,000 / 10 =
    // 100,000 bytes, so 1,549,999 bytes rounds to (1,549,999 + 50,000) / 100,000 = 15, which is
    // 1.5 MB.
    const unsigned __int128 rounded = (value + step / 2) / step;
    // A rounded value of 1,000 or more moves on to the next unit. For example, 999,950 bytes
    // rounds to 1,000 KB, so MB is tried, giving (999,950 + 50,000) / 100,000 = 10, which is "1
    // MB".
    if (rounded >= 1000 * scale && index + 1 < kUnits.size()) {
      continue;
    }
    const auto whole = static_cast<std::uint64_t>(rounded / scale);
    auto fraction = static_cast<std::uint64_t>(rounded % scale);
    int decimals = unit.decimals;
    // Trailing zeros are stripped, so 1.50 GB becomes "1.5 GB" and 2.00 GB becomes "2 GB".
    while (decimals > 0 && fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    QString text = QString::number(whole);
    if (decimals > 0) {
      // Padding to the remaining decimals writes a fraction of 5 with two decimals as ".05", not
      // ".5".
      text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, decimals, 10, QLatin1Char('0'));
    }
    return text + QLatin1Char(' ') + QLatin1String(unit.name);
  }
  return {};  // not reached: the last unit always takes the value
}

}  // namespace vidlark
