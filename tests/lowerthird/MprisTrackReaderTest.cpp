/*
 * Runs MprisTrackReader against fake media players on a private D-Bus session and checks the line
 * it builds. Each parameter case registers fakes under bus names with a track and a way of
 * answering, reads once, and compares the result, where an empty string means nothing is playing.
 * An expected line is a music note, then the title and the comma-joined artists, each wrapped in
 * Unicode isolate marks so neither's text direction spills into the rest, joined by an em dash. A
 * separate test checks that reading never starts a player that is only activatable.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <ostream>
#include <vector>

#include "lowerthird/MprisTrackReader.h"
#include "tests/lowerthird/FakeMprisPlayer.h"
#include "tests/lowerthird/QtPrinters.h"
#include "tests/support/DBusTestSession.h"
#include "tests/support/QtTestHelpers.h"

namespace vidlark::lowerthird {
namespace {

using namespace std::chrono_literals;
using test::FakeMprisPlayer;

// Spotify's slot is asked before Rhythmbox's: when both play, the Spotify track wins even though
// Rhythmbox registered first.
const QString kSpotify = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kRhythmbox = QStringLiteral("org.mpris.MediaPlayer2.rhythmbox");

struct PlayerSetup {
  QString busName;
  FakeMprisPlayer::Track track;
  // By default a fake answers every call.
  FakeMprisPlayer::Behaviour behaviour = FakeMprisPlayer::Behaviour::answers;
};

struct BusCase {
  const char* name;
  std::vector<PlayerSetup> players;
  QString expectedLine;
};

// Lets gtest name a failing case instead of dumping its bytes.
void PrintTo(const BusCase& busCase, std::ostream* out) {
  *out << busCase.name;
}

FakeMprisPlayer::Track playing(const QString& title, QStringList artists) {
  return {QStringLiteral("Playing"), title, std::move(artists)};
}

FakeMprisPlayer::Track paused(const QString& title, QStringList artists) {
  return {QStringLiteral("Paused"), title, std::move(artists)};
}

class MprisTrackReaderTest : public ::testing::TestWithParam<BusCase> {
 protected:
  // Asks once and waits up to ten seconds for the callback; returns nullopt if it never came,
  // which also fails the wait.
  std::optional<QString> read(MprisTrackReader& reader) {
    std::optional<QString> line;
    reader.currentTrackText([&](const QString& text) { line = text; });
    EXPECT_TRUE(vidlark::test::waitUntil([&] { return line.has_value(); }, 10s));
    return line;
  }

  // Owns the private bus that the fakes and the reader connect to.
  vidlark::test::DBusTestSession session_;
};

TEST_P(MprisTrackReaderTest, ReadsTheFirstSlotThatPlaysATitledTrack) {
  const BusCase& busCase = GetParam();
  // A list never moves its elements as more are added, so each fake stays where it was built.
  std::list<FakeMprisPlayer> players;
  for (const PlayerSetup& setup : busCase.players) {
    players.emplace_back(session_.address(), setup.busName, setup.track, setup.behaviour);
  }
  // A short call limit keeps the player that never answers from holding the test for the full two seconds.
  MprisTrackReader reader(QDBusConnection::connectToBus(session_.address(), QStringLiteral("reader")), 300ms);
  EXPECT_EQ(read(reader), busCase.expectedLine);
}

// Paused, stopped, empty-titled, objectless and silent players are passed over for the next slot;
// empty artist names are dropped, and with no artist the dash goes too. Names that only resemble a
// slot are never asked, while a suffix of instance plus digits is accepted and instanceX is not.
const BusCase kBusCases[] = {
    {"BothPlayingFirstSlotWins",
     {{kRhythmbox, playing("Other Song", {"Other Band"})}, {kSpotify, playing("Song A", {"Band A"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Song A\u2069 \u2014 \u2068Band A\u2069")},
    {"FirstPausedSecondAnswers",
     {{kSpotify, paused("Song A", {"Band A"})}, {kRhythmbox, playing("Song B", {"Band B"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Song B\u2069 \u2014 \u2068Band B\u2069")},
    {"StoppedCountsAsNotPlaying", {{kSpotify, {QStringLiteral("Stopped"), "Song A", {"Band A"}}}}, QString()},
    {"EmptyArtistHasNoDash",
     {{kSpotify, playing("Solo Title", {})}},
     QString::fromUtf8("\U0001F3B5 \u2068Solo Title\u2069")},
    {"EmptyArtistNamesAreDropped",
     {{kSpotify, playing("Solo Title", {""})}},
     QString::fromUtf8("\U0001F3B5 \u2068Solo Title\u2069")},
    {"EmptyTitleLetsTheNextSlotAnswer",
     {{kSpotify, playing("", {"Band A"})}, {kRhythmbox, playing("Song B", {"Band B"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Song B\u2069 \u2014 \u2068Band B\u2069")},
    {"EmptyTitleAloneIsNothing", {{kSpotify, playing("", {"Band A"})}}, QString()},
    {"TitleAndArtistStayWhole",
     {{kSpotify, playing("Left || Right \u2014 Live", {"Duo A", "Duo B"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Left || Right \u2014 Live\u2069 \u2014 \u2068Duo A, Duo B\u2069")},
    {"NoneRunning", {}, QString()},
    {"OtherPlayersAreNeverAsked",
     {{QStringLiteral("org.mpris.MediaPlayer2.vlc"), playing("Elsewhere", {"X"})},
      {QStringLiteral("org.mpris.MediaPlayer2.spotifyd"), playing("Lookalike", {"Y"})},
      {QStringLiteral("org.mpris.MediaPlayer2.spotify.instanceX"), playing("Bad suffix", {"Z"})}},
     QString()},
    {"InstanceSuffixCountsAsThePlayer",
     {{QStringLiteral("org.mpris.MediaPlayer2.spotify.instance4242"), playing("Instance Song", {"Band"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Instance Song\u2069 \u2014 \u2068Band\u2069")},
    {"NameOwnedWithoutTheObject",
     {{kSpotify, playing("Ghost", {"Nobody"}), FakeMprisPlayer::Behaviour::noObject},
      {kRhythmbox, playing("Song B", {"Band B"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Song B\u2069 \u2014 \u2068Band B\u2069")},
    {"PlayerThatNeverAnswers",
     {{kSpotify, playing("Hung", {"Nobody"}), FakeMprisPlayer::Behaviour::neverAnswers},
      {kRhythmbox, playing("Song B", {"Band B"})}},
     QString::fromUtf8("\U0001F3B5 \u2068Song B\u2069 \u2014 \u2068Band B\u2069")},
};

// Names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(Players, MprisTrackReaderTest, ::testing::ValuesIn(kBusCases),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

TEST(MprisTrackReaderBusTest, NeverStartsAPlayerThatIsNotRunning) {
  // An activatable player on the private bus: asking it with auto-start would run the command, which leaves a mark.
  const std::filesystem::path dataHome = std::getenv("XDG_DATA_HOME");
  const std::filesystem::path mark = dataHome / "player-started";
  std::filesystem::create_directories(dataHome / "dbus-1/services");
  // The Exec line touches the mark file, so any activation shows on disk.
  std::ofstream(dataHome / "dbus-1/services/org.mpris.MediaPlayer2.spotify.service")
      << "[D-BUS Service]\nName=org.mpris.MediaPlayer2.spotify\nExec=/usr/bin/touch " << mark.string() << "\n";
  // Started after the service file is written, so the bus knows the player as activatable.
  vidlark::test::DBusTestSession session;
  QDBusConnection bus = QDBusConnection::connectToBus(session.address(), QStringLiteral("reader"));
  MprisTrackReader reader(bus, 2s);

  std::optional<QString> line;
  reader.currentTrackText([&](const QString& text) { line = text; });
  ASSERT_TRUE(vidlark::test::waitUntil([&] { return line.has_value(); }, 10s));
  // No player is running, so the reader reports an empty line.
  EXPECT_EQ(*line, QString());
  EXPECT_FALSE(std::filesystem::exists(mark));

  // The mark does appear once something does start the player, so its absence above means something.
  QDBusMessage start =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
  // A flags value of 0 asks the bus daemon for a plain start.
  start << QStringLiteral("org.mpris.MediaPlayer2.spotify") << 0u;
  bus.asyncCall(start);
  // Activation does run the Exec line within the wait.
  EXPECT_TRUE(vidlark::test::waitUntil([&] { return std::filesystem::exists(mark); }, 10s));
}

}  // namespace
}  // namespace vidlark::lowerthird
