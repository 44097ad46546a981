// Colour settings are text that any writer of the settings file may have put there.

#include <QString>

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzCheck.h"
#include "settings/HexColor.h"

using vidlark::HexColor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const HexColor colour = HexColor::fromHexString(text);
  FUZZ_CHECK(colour.rgb <= 0xFFFFFFu);
  FUZZ_CHECK(colour.red() >= 0 && colour.red() <= 1);
  // Every "#" is removed wherever it stands, so adding one changes nothing.
  FUZZ_CHECK(HexColor::fromHexString(QLatin1Char('#') + text) == colour);
  if (!text.isEmpty()) {
    const qsizetype middle = text.size() / 2;
    if (!text[middle].isLowSurrogate()) {
      FUZZ_CHECK(HexColor::fromHexString(text.left(middle) + QLatin1Char('#') + text.mid(middle)) == colour);
    }
  }
  return 0;
}
