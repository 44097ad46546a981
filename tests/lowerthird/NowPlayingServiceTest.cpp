/*
 * Drives a NowPlayingService against fake MPRIS players on a private D-Bus session. A manual clock
 * and timer scheduler make each timed poll happen only when a test advances the clock. D-Bus
 * replies still arrive through the event loop, so every check on the outcome waits with waitUntil.
 * The assertions read both displayText() and the settings store, which the service must keep
 * equal, including when the line is empty.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>

#include <memory>

#include "lowerthird/NowPlayingService.h"
#include "platform/dispatch/Clock.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettings.h"
#include "tests/lowerthird/FakeMprisPlayer.h"
#include "tests/lowerthird/ManualTimerScheduler.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/DBusTestSession.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using namespace std::chrono_literals;
using test::FakeMprisPlayer;
using vidlark::test::waitUntil;

const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kRhythmbox = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");

class NowPlayingServiceTest : public ::testing::Test {
 protected:
  // Each call opens a new bus connection named "service" on the test session's address and
  // replaces any earlier service. callTimeout limits each D-Bus call;
  // ATickWhileAPollStillWaitsStartsNoSecondPoll shortens it to 1500 ms.
  void makeService(std::chrono::milliseconds callTimeout = 2s) {
    service_ = std::make_unique<NowPlayingService>(
        settings_, QDBusConnection::connectToBus(session_.address(), QStringLiteral("service")), timers_, callTimeout);
  }

  // "<absent>" tells a missing key apart from a stored empty string, so the check that the empty
  // line is stored cannot pass on a key that was never written.
  QString stored() const { return store_->string("nowPlayingDisplayText").value_or(QStringLiteral("<absent>")); }

  // Members are destroyed in reverse order of declaration, so service_ goes first, before the
  // timers, clock, settings and bus session it was built on.
  vidlark::test::DBusTestSession session_;
  std::shared_ptr<settings::SettingsStore> store_ = std::make_shared<settings::SettingsStore>();
  SharedSettings settings_{store_};
  dispatch::ManualClock clock_;
  test::ManualTimerScheduler timers_{clock_};
  std::unique_ptr<NowPlayingService> service_;
};

TEST_F(NowPlayingServiceTest, PollsAtOnceThenEveryFourSecondsAndStoresEveryLine) {
  store_->setString("nowPlayingDisplayText", "earlier");
  FakeMprisPlayer spotify(session_.address(), kSpotify, {QStringLiteral("Playing"), "Song A", {"Band A"}});
  makeService();
  // Before any poll, the service shows the line already in the store.
  EXPECT_EQ(service_->displayText(), "earlier");

  service_->update(true);
  const QString songA = QString::fromUtf8("\U0001F3B5 \u2068Song A\u2069 \u2014 \u2068Band A\u2069");
  ASSERT_TRUE(waitUntil([&] { return service_->displayText() == songA; }));
  EXPECT_EQ(stored(), songA);
  EXPECT_EQ(spotify.propertyReads(), 1);

  // On again while polling: no restart, no extra poll; the next tick comes on the first timer's schedule.
  service_->update(true);
  // scheduledTotal counts every timer ever scheduled, so 1 shows that the second update(true)
  // neither restarted the timer nor added another.
  EXPECT_EQ(timers_.scheduledTotal(), 1);
  spotify.setTrack({QStringLiteral("Paused"), "Song A", {"Band A"}});
  clock_.advance(4s);
  ASSERT_TRUE(waitUntil([&] { return service_->displayText().isEmpty(); }));
  EXPECT_EQ(stored(), QString()) << "the empty line is stored too";
  // Two reads: the immediate poll on switching on, plus the tick at 4 s.
  EXPECT_EQ(spotify.propertyReads(), 2);

  // Off: the timer goes and the last line stays.
  spotify.setTrack({QStringLiteral("Playing"), "Song C", {}});
  clock_.advance(4s);
  const QString songC = QString::fromUtf8("\U0001F3B5 \u2068Song C\u2069");
  ASSERT_TRUE(waitUntil([&] { return service_->displayText() == songC; }));
  service_->update(false);
  EXPECT_FALSE(service_->isRunning());
  EXPECT_EQ(timers_.liveTimers(), 0);
  spotify.setTrack({QStringLiteral("Playing"), "Song D", {"Band D"}});
  clock_.advance(40s);
  EXPECT_EQ(service_->displayText(), songC);
  EXPECT_EQ(stored(), songC);
  // Three reads, from the first poll and the ticks at 4 s and 8 s; the 40 seconds after switching
  // off add none.
  EXPECT_EQ(spotify.propertyReads(), 3);

  // On again: at once.
  service_->update(true);
  // Switching on again polls at once, without waiting for a tick.
  EXPECT_TRUE(waitUntil([&] {
    return service_->displayText() == QString::fromUtf8("\U0001F3B5 \u2068Song D\u2069 \u2014 \u2068Band D\u2069");
  }));
}

TEST_F(NowPlayingServiceTest, NothingRunningStoresTheEmptyLine) {
  store_->setString("nowPlayingDisplayText", "earlier");
  makeService();
  service_->update(true);
  // With no player on the bus, the earlier text is overwritten with an empty string rather than
  // kept.
  ASSERT_TRUE(waitUntil([&] { return stored().isEmpty(); }));
  EXPECT_EQ(service_->displayText(), QString());
}

TEST_F(NowPlayingServiceTest, ATickWhileAPollStillWaitsStartsNoSecondPoll) {
  FakeMprisPlayer hung(session_.address(), kSpotify, {QStringLiteral("Playing"), "Hung", {}},
                       FakeMprisPlayer::Behaviour::neverAnswers);
  FakeMprisPlayer rhythmbox(session_.address(), kRhythmbox, {QStringLiteral("Playing"), "Song B", {"Band B"}});
  makeService(1500ms);
  service_->update(true);
  // The first poll has reached the silent player and is now waiting on a call that never returns.
  ASSERT_TRUE(waitUntil([&] { return hung.propertyReads() == 1; }));
  clock_.advance(4s);
  const QString songB = QString::fromUtf8("\U0001F3B5 \u2068Song B\u2069 \u2014 \u2068Band B\u2069");
  ASSERT_TRUE(waitUntil([&] { return service_->displayText() == songB; }));
  // One read each: the tick that came while the call to the silent player was pending started no
  // second poll, and the Song B line still came through from the player that answers.
  EXPECT_EQ(hung.propertyReads(), 1);
  EXPECT_EQ(rhythmbox.propertyReads(), 1);
  EXPECT_EQ(stored(), songB);
}

}  // namespace
}  // namespace vidlark::lowerthird
