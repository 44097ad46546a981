#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include "lowerthird/LowerThirdTexts.h"
#include "lowerthird/MprisTrackReader.h"
#include "lowerthird/RSSFeedService.h"
#include "settings/TextLimits.h"

namespace vidlark::lowerthird {
namespace {

const QString kEllipsis = QString(QChar(0x2026));

TEST(OutsideTextLimitsTest, FeedHeadlinesAndTheJoinedTickerAreCut) {
  const QString separator = QString::fromUtf8(texts::kMarqueeSeparator.data());
  // One long headline: cut to 300 with the ellipsis.
  const QString one = RSSFeedService::tickerText({QString(1000, QLatin1Char('a'))});
  EXPECT_EQ(one.size(), TextLimits::title);
  EXPECT_TRUE(one.endsWith(kEllipsis));

  // Twelve headlines of 300: each stays whole, the joined ticker is cut to 2,000.
  QStringList twelve;
  for (int i = 0; i < 30; ++i) {
    twelve.append(QString(TextLimits::title, QChar(u'a' + i % 26)));
  }
  const QString ticker = RSSFeedService::tickerText(twelve);
  EXPECT_EQ(ticker.size(), TextLimits::ticker);
  EXPECT_TRUE(ticker.startsWith(twelve[0] + separator + twelve[1] + separator));
  EXPECT_TRUE(ticker.endsWith(kEllipsis));

  // A short feed is joined as it is.
  EXPECT_EQ(RSSFeedService::tickerText({"One", "Two"}), "One" + separator + "Two");
}

TEST(OutsideTextLimitsTest, PlayerTrackLineIsCut) {
  QVariantMap metadata;
  metadata.insert(QStringLiteral("xesam:title"), QString(100000, QLatin1Char('t')));
  metadata.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
  const std::optional<QString> line = MprisTrackReader::lineForPlayer(QStringLiteral("Playing"), metadata);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size(), TextLimits::title);
  EXPECT_TRUE(line->startsWith(QString::fromUtf8(texts::kNowPlayingPrefix) + QStringLiteral("ttt")));
  EXPECT_TRUE(line->endsWith(kEllipsis));

  const QString whole = MprisTrackReader::trackLine(QStringLiteral("Song"), QStringLiteral("Band"));
  EXPECT_FALSE(whole.endsWith(kEllipsis));
}

}  // namespace
}  // namespace vidlark::lowerthird
