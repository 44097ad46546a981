/*
 * Checks formatByteCount's decimal units and rounding, and the video storage line of the general
 * settings tab.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/ByteCountFormatter.h"
#include "app/GeneralSettingsTab.h"

namespace vidlark {
namespace {

// KB shows no decimals, MB one and GB and above two, with halves rounded up (1'050'000 is 1.1 MB).
// A value that would round to 1000 of a unit moves to 1 of the next unit, as 999'950'000 does to 1
// GB, and negatives read 0 bytes.
TEST(ByteCountFormatterTest, DecimalUnitsRoundedHalfUpWithTrailingZerosDropped) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {-5, "0 bytes"},
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},  // would round to 1000 KB
      {1'049'999, "1 MB"},
      {1'050'000, "1.1 MB"},
      {1'500'000, "1.5 MB"},
      {123'456'789, "123.5 MB"},
      {999'950'000, "1 GB"},
      {1'005'000'000, "1.01 GB"},
      {1'234'567'890, "1.23 GB"},
      {1'000'000'000'000, "1 TB"},
      {2'505'000'000'000'000, "2.51 PB"},
      {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(formatByteCount(bytes).toStdString(), text) << bytes;
  }
}

// Anything below one byte reads None instead of "0 bytes"; from one byte on, the text is the
// formatter's.
TEST(ByteCountFormatterTest, VideoStorageBelowOneByteReadsNone) {
  EXPECT_EQ(GeneralSettingsTab::videoStorageText(0), "None");
  EXPECT_EQ(GeneralSettingsTab::videoStorageText(-1), "None");
  EXPECT_EQ(GeneralSettingsTab::videoStorageText(1), "1 byte");
  EXPECT_EQ(GeneralSettingsTab::videoStorageText(2'000'000), "2 MB");
}

}  // namespace
}  // namespace vidlark
