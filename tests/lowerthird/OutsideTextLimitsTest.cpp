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

// Each headline stands isolated (U+2068 ... U+2069) in the ticker.
QString isolated(const QString& piece) {
  return QChar(0x2068) + piece + QChar(0x2069);
}

TEST(OutsideTextLimitsTest, FeedHeadlinesAndTheJoinedTickerAreCut) {
  const QString separator = QString::fromUtf8(texts::kMarqueeSeparator.data());
  // One long headline: cut to 300 with the ellipsis.
  const QString one = RSSFeedService::tickerText({QString(1000, QLatin1Char('a'))});
  EXPECT_EQ(one, isolated(QString(TextLimits::title - 1, QLatin1Char('a')) + kEllipsis));

  // Twelve headlines of 300: each stays whole, the joined ticker is cut to 2,000.
  QStringList twelve;
  for (int i = 0; i < 30; ++i) {
    twelve.append(QString(TextLimits::title, QChar(u'a' + i % 26)));
  }
  const QString ticker = RSSFeedService::tickerText(twelve);
  EXPECT_EQ(ticker.size(), TextLimits::ticker);
  EXPECT_TRUE(ticker.startsWith(isolated(twelve[0]) + separator + isolated(twelve[1]) + separator));
  EXPECT_TRUE(ticker.endsWith(kEllipsis));

  // A short feed is joined as it is.
  EXPECT_EQ(RSSFeedService::tickerText({"One", "Two"}), isolated("One") + separator + isolated("Two"));
}

TEST(OutsideTextLimitsTest, PlayerTrackLineIsCut) {
  QVariantMap metadata;
  metadata.insert(QStringLiteral("xesam:title"), QString(100000, QLatin1Char('t')));
  metadata.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("Artist")});
  const std::optional<QString> line = MprisTrackReader::lineForPlayer(QStringLiteral("Playing"), metadata);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size(), TextLimits::title);
  EXPECT_TRUE(line->startsWith(QString::fromUtf8(texts::kNowPlayingPrefix) + QChar(0x2068) + QStringLiteral("ttt")));
  EXPECT_TRUE(line->endsWith(kEllipsis));

  const QString whole = MprisTrackReader::trackLine(QStringLiteral("Song"), QStringLiteral("Band"));
  EXPECT_FALSE(whole.endsWith(kEllipsis));
}

}  // namespace
}  // namespace vidlark::lowerthird
