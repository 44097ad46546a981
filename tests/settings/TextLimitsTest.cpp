#include <gtest/gtest.h>

#include <QString>

#include <memory>

#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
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

}  // namespace
}  // namespace vidlark
