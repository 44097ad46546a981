/*
 * Gives each date formatter its own optional slot, filled by makeDateFormatter on the first call
 * and returned unchanged on every later one.
 */
#include "effects/EffectFormatters.h"

#include <optional>

namespace vidlark::effects {

namespace {

const DateFormatter& lazyFormatter(std::optional<DateFormatter>& slot, const char* pattern) {
  if (!slot) {
    makeDateFormatter(QString::fromLatin1(pattern), slot);
  }
  return *slot;
}

}  // namespace

const DateFormatter& securityCamDateFormatter() {
  static std::optional<DateFormatter> slot;
  // A function-local static's initialiser runs once even when first calls race, so each formatter
  // is made once.
  static const DateFormatter& formatter = lazyFormatter(slot, "MM/dd/yyyy");
  return formatter;
}

const DateFormatter& securityCamTimeFormatter() {
  static std::optional<DateFormatter> slot;
  static const DateFormatter& formatter = lazyFormatter(slot, "HH:mm:ss");
  return formatter;
}

const DateFormatter& cableAccessTimeFormatter() {
  static std::optional<DateFormatter> slot;
  static const DateFormatter& formatter = lazyFormatter(slot, "HH:mm:ss");
  return formatter;
}

}  // namespace vidlark::effects
