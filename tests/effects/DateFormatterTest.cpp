/*
 * Checks formatters made by makeDateFormatter against a fixed moment: pattern letters, quoted
 * literals, seconds that are floored, non-finite input, and the time zone in force when the
 * formatter is made. kMoment turns a Unix time into the reference-date scale by subtracting
 * 978307200 s.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "effects/DateFormatter.h"

namespace vidlark {
namespace {

// 2024-03-05 14:07:09.250 UTC as seconds since 2001-01-01 (a Tuesday).
constexpr double kMoment = 1709647629.25 - 978307200.0;

DateFormatter formatterFor(const char* pattern) {
  // The maker fills an optional out-parameter instead of returning a value. An empty slot means
  // the pattern gave no formatter.
  std::optional<DateFormatter> slot;
  makeDateFormatter(QString::fromUtf8(pattern), slot);
  EXPECT_TRUE(slot.has_value());
  return *slot;
}

TEST(DateFormatterTest, PatternsTable) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // Quoted text is copied as is, and a doubled quote gives one apostrophe both inside and outside
  // quotes. Brackets, the dash and x pass through unchanged.
  const std::vector<Case> cases = {
      {"MM/dd/yyyy", "03/05/2024"}, {"HH:mm:ss", "14:07:09"},
      {"yy-M-d", "24-3-5"},         {"h:mm a", "2:07 PM"},
      {"EEE d MMM", "Tue 5 Mar"},   {"EEEE, MMMM d", "Tuesday, March 5"},
      {"ss.SSS", "09.250"},         {"'Day' d 'o''clock' ''", "Day 5 o'clock '"},
      {"HHmm Z", "1407 +0000"},     {"[HH] - x", "[14] - x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatterFor(c.pattern).stringFromDate(kMoment), QString::fromUtf8(c.expected)) << c.pattern;
  }
}

TEST(DateFormatterTest, SecondsAreCutNotRounded) {
  const DateFormatter formatter = formatterFor("HH:mm:ss");
  EXPECT_EQ(formatter.stringFromDate(kMoment + 0.749), "14:07:09");
  EXPECT_EQ(formatter.stringFromDate(0), "00:00:00");
  // -0.5 s lies in the last second before the reference date, so the time is floored to the
  // earlier second, not cut toward zero.
  EXPECT_EQ(formatter.stringFromDate(-0.5), "23:59:59") << "before the reference date";
  EXPECT_EQ(formatter.stringFromDate(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(formatter.stringFromDate(std::numeric_limits<double>::infinity()), "");
}

TEST(DateFormatterTest, UsesTheTimeZoneOfItsMaking) {
  // The formatter is made under Tokyo time and used after TZ is set back to UTC. It still prints
  // 23:07, nine hours ahead of 14:07, so the zone is fixed when the formatter is made.
  ASSERT_EQ(::setenv("TZ", "Asia/Tokyo", 1), 0);
  ::tzset();
  const DateFormatter tokyo = formatterFor("MM/dd HH:mm");
  ASSERT_EQ(::setenv("TZ", "UTC", 1), 0);
  ::tzset();
  EXPECT_EQ(tokyo.stringFromDate(kMoment), "03/05 23:07");
  EXPECT_EQ(formatterFor("MM/dd HH:mm").stringFromDate(kMoment), "03/05 14:07");
}

}  // namespace
}  // namespace vidlark
