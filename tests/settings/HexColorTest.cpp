#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "settings/HexColor.h"

namespace vidlark {
namespace {

TEST(HexColorTest, ColourStringsTable) {
  struct Case {
    const char* text;
    std::uint32_t rgb;
  };
  const std::vector<Case> cases = {
      {"188A8A", 0x188A8A},
      {"FFFFFF", 0xFFFFFF},
      {" #188a8a\n", 0x188A8A},                    // trimmed, "#" removed, lower case
      {"#18#8A#8A", 0x188A8A},                     // every "#" goes
      {"0x188A8A", 0x188A8A},                      // the scanner's prefix
      {"# 188A8A", 0x188A8A},                      // white space after the "#" is skipped by the scanner
      {"188A8AZZ", 0x188A8A},                      // stops at the first non-digit
      {"18 8A8A", 0x000018},                       // ... including inner white space
      {"abc", 0x000ABC},                           // short: the value as it is
      {"FF188A8A", 0x188A8A},                      // longer: only the low 24 bits
      {"123456789ABCDEF0", 0xBCDEF0},              // sixteen digits still fit
      {"1FFFFFFFFFFFFFFFF", 0xFFFFFF},             // seventeen overflow and saturate: white
      {"0000000000000000000000188A8A", 0x188A8A},  // leading zeros never overflow
      {"", 0x000000},
      {"   \n", 0x000000},
      {"#", 0x000000},
      {"G00000", 0x000000},   // a letter beyond f: nothing scans
      {"-188A8A", 0x000000},  // no sign: nothing scans
      {"+188A8A", 0x000000},
      {"0x", 0x000000},
      {"0xZZ", 0x000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexColor::fromHexString(QString(c.text)).rgb, c.rgb) << '"' << c.text << '"';
  }
}

TEST(HexColorTest, ChannelsAreFractionsOf255) {
  const HexColor color = HexColor::fromHexString(u" #188a8a\n");
  EXPECT_DOUBLE_EQ(color.red(), 24 / 255.0);
  EXPECT_DOUBLE_EQ(color.green(), 138 / 255.0);
  EXPECT_DOUBLE_EQ(color.blue(), 138 / 255.0);
  EXPECT_EQ(HexColor::fromHexString(u"FFFFFF").red(), 1.0);
}

}  // namespace
}  // namespace vidlark
