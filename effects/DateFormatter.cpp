/*
 * Formats moments with its own interpreter for date patterns, using the locale and time zone taken
 * when the formatter is made. stringFromDate turns seconds since the reference date into epoch
 * milliseconds and hands the moment to stringFromDateTime. That method walks the pattern left to
 * right: quoted text is copied, and every other character is taken as a run of the same letter
 * whose length picks padding or name form. makeDateFormatter builds one formatter and moves it
 * into a caller's optional slot.
 */
#include "effects/DateFormatter.h"

#include <cmath>

namespace vidlark {

namespace {

// Seconds from 1970-01-01 to 2001-01-01 (UTC).
constexpr double kReferenceDateOffset = 978307200.0;

QString padded(qint64 value, qsizetype width) {
  return QString::number(value).rightJustified(width, u'0');
}

QString zoneOffset(int seconds) {
  // Sign and magnitude are split, whole minutes kept and leftover seconds dropped: -19800 gives
  // 330 minutes and "-0530".
  const int minutes = std::abs(seconds) / 60;
  return QString(seconds < 0 ? u'-' : u'+') + padded(minutes / 60, 2) + padded(minutes % 60, 2);
}

}  // namespace

DateFormatter::DateFormatter() : locale_(QLocale::system()), timeZone_(QTimeZone::systemTimeZone()) {}

QString DateFormatter::stringFromDate(double secondsSinceReferenceDate) const {
  // Flooring makes instants between milliseconds round toward the earlier one: t = 0.0015 gives
  // 978307200001.5, then 978307200001.
  const double msSinceEpoch = std::floor((secondsSinceReferenceDate + kReferenceDateOffset) * 1000.0);
  // QDateTime covers about +-292 million years; stay well inside int64 milliseconds.
  if (!std::isfinite(msSinceEpoch) || std::abs(msSinceEpoch) > 8.0e18) {
    return QString();
  }
  return stringFromDateTime(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msSinceEpoch), timeZone_));
}

QString DateFormatter::stringFromDateTime(const QDateTime& moment) const {
  if (!moment.isValid()) {
    return QString();
  }
  // Converting first puts every field in the formatter's zone whatever zone the moment came in.
  const QDateTime local = moment.toTimeZone(timeZone_);
  const QDate date = local.date();
  const QTime time = local.time();
  QString out;
  const qsizetype length = format_.size();
  for (qsizetype i = 0; i < length;) {
    const QChar c = format_[i];
    if (c == u'\'') {
      // Quoted literal; two quotes stand for one.
      if (i + 1 < length && format_[i + 1] == u'\'') {
        out += u'\'';
        i += 2;
        continue;
      }
      // An unclosed quote makes the rest of the pattern literal.
      ++i;
      while (i < length) {
        if (format_[i] == u'\'') {
          if (i + 1 < length && format_[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += format_[i++];
      }
      continue;
    }
    // The run length is the field width: in "HH:mm" H is counted 2 and then i skips past both
    // letters.
    qsizetype count = 1;
    while (i + count < length && format_[i + count] == c) {
      ++count;
    }
    i += count;
    switch (c.unicode()) {
      case u'y':
        // "yy" keeps the last two digits; any other count pads the full year, so "y" gives 2024
        // and "yyyyy" 02024.
        out += count == 2 ? padded(date.year() % 100, 2) : padded(date.year(), count);
        break;
      case u'M':
      case u'L':
        if (count >= 4) {
          out += locale_.monthName(date.month(), QLocale::LongFormat);
        } else if (count == 3) {
          out += locale_.monthName(date.month(), QLocale::ShortFormat);
        } else {
          out += padded(date.month(), count);
        }
        break;
      case u'd':
        out += padded(date.day(), count);
        break;
      case u'E':
        out += locale_.dayName(date.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
        break;
      case u'H':
        out += padded(time.hour(), count);
        break;
      case u'k':
        // k runs 1 to 24, h 1 to 12 and K 0 to 11; midnight is 24, 12 and 0 in turn.
        out += padded(time.hour() == 0 ? 24 : time.hour(), count);
        break;
      case u'h':
        out += padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
        break;
      case u'K':
        out += padded(time.hour() % 12, count);
        break;
      case u'm':
        out += padded(time.minute(), count);
        break;
      case u's':
        out += padded(time.second(), count);
        break;
      case u'S': {
        // Milliseconds as a fraction, cut (not rounded) to the number of letters.
        QString fraction = padded(time.msec(), 3);
        // 7 ms becomes "007": "S" gives "0", "SS" gives "00" and "SSSS" gives "0070".
        out += count <= 3 ? fraction.left(count) : fraction.leftJustified(count, u'0');
        break;
      }
      case u'a':
        out += time.hour() < 12 ? locale_.amText() : locale_.pmText();
        break;
      case u'z':
        out += count >= 4 ? timeZone_.displayName(local, QTimeZone::LongName, locale_) : timeZone_.abbreviation(local);
        break;
      case u'Z':
        out += zoneOffset(local.offsetFromUtc());
        break;
      default:
        // Unknown letters and punctuation are copied as the whole run, so "::" stays "::".
        out += QString(count, c);
        break;
    }
  }
  return out;
}

void makeDateFormatter(const QString& format, std::optional<DateFormatter>& into) {
  DateFormatter formatter;
  formatter.setDateFormat(format);
  into = std::move(formatter);
}

}  // namespace vidlark
