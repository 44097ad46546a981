/*
 * Tests BoundSetting<T>, a typed view of one key of a SettingsStore with a default value and a
 * notifier whose changed signal a QSignalSpy counts. Settings and test code share one store
 * through shared_ptr, so a write through any of them or straight to the store reaches every
 * setting on that key. A setting's value is the stored one when the stored type converts to T, and
 * the default otherwise. It notifies only when that converted value changes. With a null store the
 * value lives in the setting, and writes from another thread reach the notifier through the event
 * loop.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>
#include <thread>

#include "platform/settings/BoundSetting.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::settings {
namespace {

class BoundSettingTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture per test, so each test starts with an empty store.
  std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();
};

TEST_F(BoundSettingTest, StartsFromTheStoredValueOrTheDefaultWhenAbsentOrOfAnotherType) {
  struct Case {
    const char* name;
    std::optional<Value> stored;
    bool boolean;
    double number;
    QString text;
  };
  // Bool and numbers convert into each other: integer 3 gives true and 3.0, and false gives 0.0. A
  // stored string feeds only the QString setting, so the number keeps 2.5, and bytes feed none.
  const Case cases[] = {
      {"absent", std::nullopt, true, 2.5, QStringLiteral("fallback")},
      {"Boolean false", Value(false), false, 0.0, QStringLiteral("fallback")},
      {"integer", Value(qint64(3)), true, 3.0, QStringLiteral("fallback")},
      {"integer zero", Value(qint64(0)), false, 0.0, QStringLiteral("fallback")},
      {"double", Value(0.75), true, 0.75, QStringLiteral("fallback")},
      {"string", Value(QStringLiteral("0")), true, 2.5, QStringLiteral("0")},
      {"bytes", Value(QByteArray("x")), true, 2.5, QStringLiteral("fallback")},
  };
  for (const Case& c : cases) {
    // A new store per row, so a value set by one row cannot leak into the next.
    auto store = std::make_shared<SettingsStore>();
    if (c.stored) {
      store->set(QStringLiteral("key"), *c.stored);
    }
    const BoundSetting<bool> boolean(store, QStringLiteral("key"), true);
    const BoundSetting<double> number(store, QStringLiteral("key"), 2.5);
    const BoundSetting<QString> text(store, QStringLiteral("key"), QStringLiteral("fallback"));
    EXPECT_EQ(boolean.value(), c.boolean) << c.name;
    EXPECT_EQ(number.value(), c.number) << c.name;
    EXPECT_EQ(text.value(), c.text) << c.name;
  }
}

TEST_F(BoundSettingTest, NotifiesOnlyRealChangesOfItsOwnKeyWhoeverWritesThem) {
  BoundSetting<bool> enabled(store_, QStringLiteral("enabled"), false);
  // Spying on this setting's notifier rather than the store counts only this setting's
  // notifications.
  QSignalSpy spy(&enabled.notifier(), &BoundSettingNotifier::changed);

  // Writes that leave the bound value as it is: the default into the absent key, a number equal to it, another key.
  store_->setBool(QStringLiteral("enabled"), false);
  // The store changes type here, but 0 converts to false, which equals the bound value, so no
  // notification.
  store_->setInteger(QStringLiteral("enabled"), 0);
  store_->setBool(QStringLiteral("other"), true);
  EXPECT_EQ(spy.count(), 0);

  store_->setBool(QStringLiteral("enabled"), true);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(enabled.value());
  store_->setInteger(QStringLiteral("enabled"), 7);  // still on
  EXPECT_EQ(spy.count(), 1);

  // Removing the key brings back the default, which is a change here.
  store_->remove(QStringLiteral("enabled"));
  // The default false differs from the stored true, so the removal notifies.
  EXPECT_EQ(spy.count(), 2);
  EXPECT_FALSE(enabled.value());
}

TEST_F(BoundSettingTest, WritesThroughAndTwoSettingsOnOneKeySeeEachOther) {
  BoundSetting<QString> mine(store_, QStringLiteral("zip"), QString());
  BoundSetting<QString> theirs(store_, QStringLiteral("zip"), QString());
  QSignalSpy mineSpy(&mine.notifier(), &BoundSettingNotifier::changed);
  QSignalSpy theirsSpy(&theirs.notifier(), &BoundSettingNotifier::changed);

  // Assignment writes through to the store; the other setting on the key sees it too, and both
  // notifiers fire once.
  mine = QStringLiteral("10001");
  EXPECT_EQ(store_->string(QStringLiteral("zip")), QStringLiteral("10001"));
  EXPECT_EQ(theirs.value(), QStringLiteral("10001"));
  EXPECT_EQ(mineSpy.count(), 1);
  EXPECT_EQ(theirsSpy.count(), 1);

  // Writing the value already held notifies neither setting.
  theirs = QStringLiteral("10001");
  EXPECT_EQ(mineSpy.count(), 1);
  EXPECT_EQ(theirsSpy.count(), 1);
}

TEST_F(BoundSettingTest, AWriteOfTheSameNumberAsAnotherTypeChangesNothing) {
  store_->setInteger(QStringLiteral("speed"), 90);
  BoundSetting<double> speed(store_, QStringLiteral("speed"), 1.0);
  QSignalSpy spy(&speed.notifier(), &BoundSettingNotifier::changed);
  // 90.0 equals the stored integer 90 read as double, so the setting reports no change.
  speed = 90.0;
  EXPECT_EQ(spy.count(), 0);
  speed = 120.0;
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(store_->doubleValue(QStringLiteral("speed")), 120.0);
}

TEST_F(BoundSettingTest, WithoutAStoreTheValueLivesInTheSetting) {
  // A null store keeps the value inside the setting, with the same rule of notifying only a real
  // change.
  BoundSetting<bool> flag(nullptr, QStringLiteral("flag"), true);
  QSignalSpy spy(&flag.notifier(), &BoundSettingNotifier::changed);
  EXPECT_TRUE(flag.value());
  flag = true;
  EXPECT_EQ(spy.count(), 0);
  flag = false;
  EXPECT_FALSE(flag.value());
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(BoundSettingTest, AWriteOnAnotherThreadArrivesThroughTheEventLoop) {
  BoundSetting<QString> url(store_, QStringLiteral("url"), QString());
  QSignalSpy spy(&url.notifier(), &BoundSettingNotifier::changed);
  // The thread holds its own copy of the shared_ptr. After join the write is done, yet the count
  // is polled because the notification is delivered through this thread's event loop.
  std::thread writer([store = store_] { store->setString(QStringLiteral("url"), QStringLiteral("https://a/")); });
  writer.join();
  ASSERT_TRUE(test::waitUntil([&] { return spy.count() == 1; }));
  EXPECT_EQ(url.value(), QStringLiteral("https://a/"));
}

}  // namespace
}  // namespace vidlark::settings
