#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
#include "settings/SharedSettingsKey.h"
#include "settings/TextLimits.h"

namespace vidlark {
namespace {

const QString kEllipsis = QString(QChar(0x2026));

TEST(TextLimitsTest, LongTextIsCutAtACharacterBoundaryWithAnEllipsis) {
  const struct {
    const char* name;
    QString text;
    int limit;
    QString expected;
  } cases[] = {
      {"fits", QStringLiteral("Headline"), 8, QStringLiteral("Headline")},
      {"one over", QStringLiteral("Headlines"), 8, QStringLiteral("Headlin") + kEllipsis},
      // U+1F600 is two UTF-16 units: the cut never halves it.
      {"surrogate pair", QString::fromUcs4(U"abcdef\U0001F600xyz"), 8, QStringLiteral("abcdef") + kEllipsis},
      // "e" and its combining acute stay together.
      {"combining mark", QString::fromUcs4(U"abcde\u0301fgh"), 6, QStringLiteral("abcd") + kEllipsis},
      // A flag is one character of two regional indicators (four units).
      {"flag", QString::fromUcs4(U"ab\U0001F1E9\U0001F1EAcdef"), 6, QStringLiteral("ab") + kEllipsis},
      {"zero limit", QStringLiteral("abc"), 0, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString cut = cutToLimit(c.text, c.limit);
    EXPECT_EQ(cut, c.expected);
    EXPECT_LE(cut.size(), c.limit);
  }
}

TEST(TextLimitsTest, StoredTypedTextLongerThanTheFieldTakesIsCutOnceWhenRead) {
  auto store = std::make_shared<settings::SettingsStore>();
  store->setString(QStringLiteral("lowerThirdText"), QString(5000, QLatin1Char('x')));
  int changes = 0;
  QObject::connect(store.get(), &settings::SettingsStore::changed, [&](const QString&) { ++changes; });
  SharedSettings settings(store);

  const QString read = settings.lowerThirdText();
  EXPECT_EQ(read.size(), TextLimits::typedText);
  EXPECT_TRUE(read.endsWith(kEllipsis));
  EXPECT_EQ(store->string(QStringLiteral("lowerThirdText")), read);  // stored back
  EXPECT_EQ(settings.effectiveLowerThirdText(), read);
  EXPECT_EQ(changes, 1);  // the second read found it short

  // A text within the limit is read as it is.
  store->setString(QStringLiteral("lowerThirdText"), QString(TextLimits::typedText, QLatin1Char('y')));
  EXPECT_EQ(settings.lowerThirdText(), QString(TextLimits::typedText, QLatin1Char('y')));
  EXPECT_FALSE(cutLongTypedText(QString(TextLimits::typedText, QLatin1Char('y'))).has_value());
}

// Every text the bar may show is cut when read, as the typed text is: a feed, a player or the library that stored
// more (an older build, another program, a hand-edited file) never makes the bar lay out 100,000 characters.
TEST(TextLimitsTest, EveryStoredBarTextIsCutOnceWhenReadAndTheBarShowsTheCutText) {
  namespace key = SharedSettingsKey;
  const struct {
    const char* name;
    QString key;
    QString mode;  // the switch that makes the bar show it; empty for the typed text
    int limit;
    QString (SharedSettings::*read)() const;
  } cases[] = {
      {"video title", key::lowerThirdVideoTitleText, key::lowerThirdVideoTitleEnabled, TextLimits::title,
       &SharedSettings::lowerThirdVideoTitleText},
      {"feed ticker", key::rssFeedDisplayText, key::rssFeedEnabled, TextLimits::ticker,
       &SharedSettings::rssFeedDisplayText},
      {"now playing", key::nowPlayingDisplayText, key::nowPlayingEnabled, TextLimits::title,
       &SharedSettings::nowPlayingDisplayText},
      {"weather", key::weatherDisplayText, key::weatherEnabled, TextLimits::title, &SharedSettings::weatherDisplayText},
      {"typed text", key::lowerThirdText, QString(), TextLimits::typedText, &SharedSettings::lowerThirdText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<settings::SettingsStore>();
    store->setString(c.key, QString(100000, QLatin1Char('x')));
    if (!c.mode.isEmpty()) {
      store->setBool(c.mode, true);
    }
    int changes = 0;
    QObject::connect(store.get(), &settings::SettingsStore::changed, [&](const QString&) { ++changes; });
    SharedSettings settings(store);

    const QString shown = settings.effectiveLowerThirdText();
    EXPECT_EQ(shown.size(), c.limit);
    EXPECT_TRUE(shown.endsWith(kEllipsis));
    EXPECT_EQ((settings.*c.read)(), shown);
    EXPECT_EQ(store->string(c.key), shown);  // stored back
    EXPECT_EQ(changes, 1);                   // the second read found it short

    // A text at its limit is read as it is.
    const QString full(c.limit, QLatin1Char('y'));
    store->setString(c.key, full);
    EXPECT_EQ((settings.*c.read)(), full);
    EXPECT_EQ(settings.effectiveLowerThirdText(), full);
  }
}

}  // namespace
}  // namespace vidlark
