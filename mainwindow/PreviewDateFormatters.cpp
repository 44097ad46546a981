/*
 * Makes each preview formatter once, in a static optional slot that makeDateFormatter fills, and
 * hands out references to it; formattedClockText only forwards to the formatter.
 */
#include "mainwindow/PreviewDateFormatters.h"

#include <optional>

namespace vidlark::mainwindow {

namespace {

// Dereferences the slot once makeDateFormatter has filled it; the returned reference lives as long
// as the caller's static slot.
const DateFormatter& made(std::optional<DateFormatter>& slot, const char* format) {
  makeDateFormatter(QString::fromLatin1(format), slot);
  return *slot;
}

}  // namespace

const DateFormatter& previewDateFormatter() {
  static std::optional<DateFormatter> slot;
  // A function-local static is initialised once even when two threads arrive together.
  static const DateFormatter& formatter = made(slot, "MM/dd/yyyy");
  return formatter;
}

const DateFormatter& previewTimeFormatter() {
  static std::optional<DateFormatter> slot;
  static const DateFormatter& formatter = made(slot, "HH:mm:ss");
  return formatter;
}

QString formattedClockText(const DateFormatter& formatter, double t) {
  return formatter.stringFromDate(t);
}

}  // namespace vidlark::mainwindow
