#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vidlark {

// Formats moments with a date-format pattern in the user's locale and time zone (taken when it is made), like
// the platform's plain date formatter. Patterns use the Unicode date-field letters: y, M/L (3 and 4 letters give
// the month's name), d, E (weekday name), H, h, k, K, m, s, S (fraction), a (AM/PM), z and Z (zone); text in
// single quotes is literal ('' is a quote) and every other character stands as it is. Safe to share between
// threads once made.
class DateFormatter {
 public:
  DateFormatter();

  void setDateFormat(const QString& pattern) { format_ = pattern; }
  const QString& dateFormat() const { return format_; }

  // The moment `seconds` after the reference date, 2001-01-01 00:00:00 UTC (the frame time t); empty when the
  // value is not finite or out of range.
  QString stringFromDate(double secondsSinceReferenceDate) const;
  QString stringFromDateTime(const QDateTime& moment) const;

 private:
  QLocale locale_;
  QTimeZone timeZone_;
  QString format_;
};

// Makes a formatter with the user's defaults and `format` as its pattern and stores it in `into`: the slot of a
// lazily built, process-wide formatter, filled once on first use, e.g.
//   const DateFormatter& securityCamTimeFormatter() {
//     static const DateFormatter& formatter = [] {
//       static std::optional<DateFormatter> slot;
//       makeDateFormatter(QStringLiteral("HH:mm:ss"), slot);
//       return std::cref(*slot);
//     }();
//     return formatter;
//   }
void makeDateFormatter(const QString& format, std::optional<DateFormatter>& into);

}  // namespace vidlark
