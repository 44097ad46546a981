/*
 * Formats a second count as a broadcast clock: 125 reads "2:05" and 3725 reads "1:02:05".
 */
#include "mainwindow/FormatElapsed.h"

#include <algorithm>

namespace vidlark::mainwindow {

QString formatElapsed(qint64 seconds) {
  // Negative counts are clamped to zero first, so -5 reads "0:00".
  const qint64 total = std::max<qint64>(seconds, 0);
  const qint64 hours = total / 3600;
  const qint64 minutes = (total % 3600) / 60;
  const qint64 secs = total % 60;
  const auto twoDigits = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
  if (hours > 0) {
    return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
  }
  return QString::number(minutes) + u':' + twoDigits(secs);
}

}  // namespace vidlark::mainwindow
