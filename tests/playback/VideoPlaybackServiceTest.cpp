/*
 * Drives VideoPlaybackService through load, seek, play/pause, rewind, stop, unload and volume
 * changes, using short clips generated into the fixture's temporary directory. Most results arrive
 * later, so tests poll with waitUntil until the player catches up. Each test checks the service's
 * own state (currentTime, isPlaying, duration, lastError, currentFrame) and, where a player
 * exists, the pipeline's position and play state as well. Every service built in one test shares
 * the fixture's settings store, so a volume written by one service is read by the next. A clip is
 * loaded only after HasFatalFailure confirms it was written, and pipeline checks usually wait for
 * settled() first.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>

#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "playback/VideoPlaybackService.h"
#include "settings/SharedSettingsKey.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestClip.h"
#include "tests/support/TimedClip.h"
#include "tests/support/UnavailableDecoder.h"

namespace vidlark {
namespace {

using test::waitUntil;
// Non-finite seek targets; every seek table expects them to land at 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each test gets its own temporary directory from TempDirTest and its own empty settings store, so
// clips and stored values never carry over between tests.
class VideoPlaybackServiceTest : public test::TempDirTest {
 protected:
  // Every call wraps the same suite_, so separate services in one test see each other's stored
  // values.
  SharedSettings settings() const { return SharedSettings(suite_); }

  // Writes a clip of the given length and colour under the temporary directory and returns its
  // file URL; the default 0xff2060c0 reads back at the centre as blue 0xc0, green 0x60, red 0x20.
  QUrl clip(const std::string& name, double seconds, std::uint32_t argb = 0xff2060c0) {
    test::TestClip spec;
    spec.seconds = seconds;
    spec.argb = argb;
    const auto path = tempPath() / name;
    // writeTestClip can record a fatal failure, which is why callers check HasFatalFailure before
    // they use the URL.
    writeTestClip(path, spec);
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
  }

  // The player has its first picture and no seek is under way.
  static bool settled(const VideoPlaybackService& service) {
    // The null check comes first because a service with no video, or one that refused to open a
    // file, has no player.
    return service.player() != nullptr && service.player()->hasPrerolled() && !service.player()->isSeeking();
  }

  // Blue, green, red of the picture's centre.
  static std::array<int, 3> centreColour(const media::VideoFrame& frame) {
    // Assumes four bytes per pixel with blue first; for a 64×36 frame the centre is row 18 and
    // column 32, so the offset is 18 × stride + 128.
    const std::uint8_t* pixel = frame.data + (frame.height / 2) * frame.stride + (frame.width / 2) * 4;
    return {pixel[0], pixel[1], pixel[2]};
  }

  static void expectColour(const media::VideoFrame& frame, std::array<int, 3> bgr) {
    const auto actual = centreColour(frame);
    for (int i = 0; i < 3; ++i) {
      // A tolerance of 12 per channel allows for small colour differences that come through
      // encoding and conversion.
      EXPECT_NEAR(actual[i], bgr[i], 12) << "channel " << i;
    }
  }

  // A fresh store per fixture instance, never the process-wide suite.
  std::shared_ptr<settings::SettingsStore> suite_ = std::make_shared<settings::SettingsStore>();
};

TEST_F(VideoPlaybackServiceTest, SeekLimitsTheTargetAndSeeksThePlayerExactly) {
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  // Without a video only the position shown changes.
  const struct {
    double requested;
    double expected;
  } unloaded[] = {{75, 75}, {-5, 0}, {kNaN, 0}, {kInfinity, 0}};
  for (const auto& c : unloaded) {
    service.seek(c.requested);
    EXPECT_DOUBLE_EQ(service.currentTime(), c.expected) << c.requested;
    // Seeking never creates a player on its own.
    EXPECT_EQ(service.player(), nullptr);
  }

  const QUrl url = clip("two.avi", 2.0);
  ASSERT_FALSE(HasFatalFailure());
  service.load(url);
  // The duration is not known yet: nothing caps the target.
  EXPECT_DOUBLE_EQ(service.duration(), 0);
  service.seek(75);
  EXPECT_DOUBLE_EQ(service.currentTime(), 75);
  // Waits for both the duration and preroll, so the next table can cap against the real length.
  ASSERT_TRUE(waitUntil([&] { return service.duration() > 0 && settled(service); }));
  EXPECT_NEAR(service.duration(), 2.0, 0.05);

  const struct {
    double requested;
    double expected;
  } loaded[] = {{1.25, 1.25}, {3, service.duration()}, {0.6, 0.6}, {-5, 0}, {kNaN, 0}, {kInfinity, 0}};
  for (const auto& c : loaded) {
    service.seek(c.requested);
    EXPECT_DOUBLE_EQ(service.currentTime(), c.expected) << c.requested;
    // Each seek must finish before the pipeline's position is compared; a paused player must not
    // then overwrite the service's time.
    ASSERT_TRUE(waitUntil([&] { return settled(service); })) << c.requested;
    ASSERT_TRUE(service.player()->position().has_value());
    EXPECT_NEAR(*service.player()->position(), c.expected, 0.001) << c.requested;
    EXPECT_DOUBLE_EQ(service.currentTime(), c.expected) << "a paused player leaves the position alone";
  }
}

TEST_F(VideoPlaybackServiceTest, PlayingToTheEndStopsAtTheStartWithoutLooping) {
  const QUrl url = clip("short.avi", 0.6);
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(url);
  ASSERT_TRUE(waitUntil([&] { return settled(service); }));

  service.togglePlayPause();
  EXPECT_TRUE(service.isPlaying());
  EXPECT_TRUE(service.player()->isPlaying());
  // This first proves the position really advances while playing, so the later 0 shows a reset at
  // the end and not a clip that never started.
  ASSERT_TRUE(waitUntil([&] { return service.currentTime() > 0; })) << "the position follows the playing video";
  ASSERT_TRUE(waitUntil([&] { return !service.isPlaying(); }));
  // At the end of the clip the service stops and reports 0 instead of looping back into playback.
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  // The player then seeks back to the start; it must settle at 0 and stay paused.
  ASSERT_TRUE(waitUntil([&] { return settled(service); }));
  EXPECT_FALSE(service.player()->isPlaying());
  ASSERT_TRUE(service.player()->position().has_value());
  EXPECT_NEAR(*service.player()->position(), 0, 0.001);
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  // The last picture is kept, so the view does not go blank at the end.
  EXPECT_TRUE(service.currentFrame().has_value()) << "the picture stays after the end";
  EXPECT_EQ(service.loadedURL(), url);
}

TEST_F(VideoPlaybackServiceTest, RewindWhilePlayingGoesOnPlayingFromTheStart) {
  const QUrl url = clip("rewind.avi", 3.0);
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(url);
  service.togglePlayPause();
  // Plays to at least 0.6 s so that rewinding visibly moves back.
  ASSERT_TRUE(waitUntil([&] { return service.currentTime() >= 0.6; }));
  const double before = service.currentTime();

  service.rewind();
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  EXPECT_TRUE(service.isPlaying());
  ASSERT_TRUE(waitUntil([&] { return service.currentTime() > 0; }));
  // Time restarts from 0 after the rewind, so once it advances it is still below the time reached
  // before.
  EXPECT_LT(service.currentTime(), before);
  EXPECT_TRUE(service.isPlaying());
  EXPECT_TRUE(service.player()->isPlaying());

  // Stop resets the time to 0 and pauses, and the pipeline follows with a seek to the start.
  service.stop();
  EXPECT_FALSE(service.isPlaying());
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  ASSERT_TRUE(waitUntil([&] { return settled(service); }));
  EXPECT_FALSE(service.player()->isPlaying());
  // value_or(-1) makes a missing position fail the check instead of dereferencing an empty
  // optional.
  EXPECT_NEAR(service.player()->position().value_or(-1), 0, 0.001);
}

TEST_F(VideoPlaybackServiceTest, TransportWithoutAVideoChangesOnlyTheFlagsAndPosition) {
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  QSignalSpy playing(&service, &VideoPlaybackService::isPlayingChanged);
  service.togglePlayPause();
  EXPECT_TRUE(service.isPlaying());
  service.seek(12);
  service.rewind();
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  EXPECT_TRUE(service.isPlaying());
  service.togglePlayPause();
  EXPECT_FALSE(service.isPlaying());
  service.togglePlayPause();
  service.stop();
  EXPECT_FALSE(service.isPlaying());
  // The four changes are true, false, true and false, from three toggles and one stop; seek and
  // rewind while playing add none.
  EXPECT_EQ(playing.count(), 4);
  EXPECT_EQ(service.player(), nullptr);
  EXPECT_FALSE(service.currentFrame().has_value());
}

TEST_F(VideoPlaybackServiceTest, TheVolumeStartsFromAStoredNumberElseFull) {
  const struct {
    const char* what;
    std::optional<settings::Value> stored;
    double expected;
  } cases[] = {{"nothing stored", std::nullopt, 1.0},
               {"a double", settings::Value(0.25), 0.25},
               {"an integer", settings::Value(qint64(0)), 0.0},
               {"above full, kept as it is", settings::Value(2.5), 2.5},
               {"a string", settings::Value(QStringLiteral("0.3")), 1.0},
               {"a Boolean", settings::Value(true), 1.0}};
  // The key is removed first so each row starts clean. Only numbers are used, a double or an
  // integer, and 2.5 is not clamped. A numeric string or a Boolean falls back to full volume.
  for (const auto& c : cases) {
    suite_->remove(SharedSettingsKey::videoPlaybackVolume);
    if (c.stored) {
      suite_->set(SharedSettingsKey::videoPlaybackVolume, *c.stored);
    }
    VideoPlaybackService service(settings(), media::AudioOutput::silent);
    EXPECT_DOUBLE_EQ(service.volume(), c.expected) << c.what;
  }

  // No suite: full volume, and changes are kept in memory only.
  VideoPlaybackService detached(SharedSettings(nullptr), media::AudioOutput::silent);
  // A service without a suite still works and keeps the volume only in memory.
  EXPECT_DOUBLE_EQ(detached.volume(), 1.0);
  detached.setVolume(0.7);
  EXPECT_DOUBLE_EQ(detached.volume(), 0.7);
}

TEST_F(VideoPlaybackServiceTest, AVolumeSetBeforeAnyLoadIsStoredAndPlaysWithTheNextVideo) {
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  QSignalSpy changes(&service, &VideoPlaybackService::volumeChanged);
  service.setVolume(0.4);
  // One volumeChanged emission per set call.
  EXPECT_EQ(changes.count(), 1);
  EXPECT_DOUBLE_EQ(service.volume(), 0.4);
  // The volume is written to the store at once, before any video exists.
  EXPECT_DOUBLE_EQ(suite_->doubleValue(SharedSettingsKey::videoPlaybackVolume), 0.4);

  const QUrl url = clip("loud.avi", 1.0);
  ASSERT_FALSE(HasFatalFailure());
  service.load(url);
  // The player exists right after load returns, and it is given the stored volume.
  ASSERT_NE(service.player(), nullptr);
  EXPECT_DOUBLE_EQ(service.player()->appliedVolume(), 0.4);
  // A service built later reads 0.4 back from the shared store.
  EXPECT_DOUBLE_EQ(VideoPlaybackService(settings(), media::AudioOutput::silent).volume(), 0.4);

  // Stored as given, played as loud as the output goes.
  service.setVolume(1.5);
  EXPECT_DOUBLE_EQ(suite_->doubleValue(SharedSettingsKey::videoPlaybackVolume), 1.5);
  EXPECT_DOUBLE_EQ(service.volume(), 1.5);
  // The reported and stored volume stays 1.5, but the player receives at most 1.0.
  EXPECT_DOUBLE_EQ(service.player()->appliedVolume(), 1.0);
}

TEST_F(VideoPlaybackServiceTest, ASecondLoadReplacesTheFirst) {
  // Each clip has its own colour, so the centre pixel tells which one is showing.
  const QUrl first = clip("first.avi", 3.0, 0xffc02020);
  const QUrl second = clip("second.avi", 2.0, 0xff2020c0);
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(first);
  service.togglePlayPause();
  ASSERT_TRUE(waitUntil([&] { return service.currentTime() > 0 && service.duration() > 0; }));
  // A QPointer becomes null when the first pipeline is deleted, which is how the replacement is
  // detected.
  const QPointer<media::PlaybackPipeline> firstPlayer(service.player());

  service.load(second);
  // The old pipeline is already gone when load returns.
  EXPECT_TRUE(firstPlayer.isNull());
  EXPECT_EQ(service.loadedURL(), second);
  // Loading a new video resets the play state, the time and the duration.
  EXPECT_FALSE(service.isPlaying());
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
  EXPECT_DOUBLE_EQ(service.duration(), 0);
  ASSERT_TRUE(waitUntil([&] { return service.duration() > 0 && service.currentFrame().has_value(); }));
  EXPECT_NEAR(service.duration(), 2.0, 0.05);
  // Blue 0xc0, green 0x20, red 0x20 is the second clip's 0xff2020c0, so the picture is the second
  // video's.
  expectColour(*service.currentFrame(), {0xc0, 0x20, 0x20});
  EXPECT_FALSE(service.player()->isPlaying());
  EXPECT_DOUBLE_EQ(service.currentTime(), 0);
}

TEST_F(VideoPlaybackServiceTest, ADurationReportedAfterAnotherLoadIsIgnored) {
  const QUrl first = clip("first.avi", 1.0);
  const QUrl second = clip("second.avi", 2.0);
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(first);
  // The first video's duration is on its way to the service when the second one replaces it.
  bool replaced = false;
  // The service is the context object, and the handler replaces the video from inside the first
  // pipeline's own durationChanged signal. The first clip's 1 s duration is therefore in flight
  // while the second load runs.
  QObject::connect(service.player(), &media::PlaybackPipeline::durationChanged, &service, [&] {
    if (!replaced) {
      replaced = true;
      service.load(second);
    }
  });
  std::vector<double> published;
  // Records only what the service publishes after the replacement.
  QObject::connect(&service, &VideoPlaybackService::durationChanged, [&] {
    if (replaced) {
      published.push_back(service.duration());
    }
  });

  ASSERT_TRUE(waitUntil([&] { return service.duration() > 0; }));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(service.loadedURL(), second);
  EXPECT_NEAR(service.duration(), 2.0, 0.05);
  for (double value : published) {
    // A value near 1.0 would be the first clip's stale duration leaking through.
    EXPECT_TRUE(value == 0 || std::abs(value - 2.0) < 0.05) << "stale duration " << value;
  }
}

TEST_F(VideoPlaybackServiceTest, AMissingFileIsReportedUntilTheNextLoadOrUnload) {
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  const QUrl missing = QUrl::fromLocalFile(QString::fromStdString((tempPath() / "gone.avi").string()));
  service.load(missing);
  // The URL is recorded even though nothing can be opened.
  EXPECT_EQ(service.loadedURL(), missing);
  ASSERT_TRUE(service.lastError().has_value());
  // The error is set before load returns, with no player involved.
  EXPECT_EQ(*service.lastError(),
            QStringLiteral("This video's file is missing — it may have been moved or deleted. Remove it from the "
                           "library (right-click → Delete Video) and add the file again."));
  EXPECT_EQ(service.player(), nullptr);
  EXPECT_FALSE(service.currentFrame().has_value());
  service.togglePlayPause();
  // Transport calls never clear an error.
  EXPECT_TRUE(service.lastError().has_value()) << "the transport leaves the message alone";

  // Unload clears the error, the URL and the play state together.
  service.unload();
  EXPECT_FALSE(service.lastError().has_value());
  EXPECT_FALSE(service.loadedURL().has_value());
  EXPECT_FALSE(service.isPlaying());

  // Loading the missing file sets the error again, and loading a present file then clears it.
  service.load(missing);
  const QUrl present = clip("present.avi", 1.0);
  ASSERT_FALSE(HasFatalFailure());
  service.load(present);
  EXPECT_FALSE(service.lastError().has_value());
  EXPECT_NE(service.player(), nullptr);
}

// 64 KiB of noise, which no type finder takes for a video.
void writeRandomBytes(const std::filesystem::path& path, unsigned seed) {
  // A fixed seed makes the bytes the same on every run.
  std::mt19937 generator(seed);
  std::string bytes(64 * 1024, '\0');
  for (char& byte : bytes) {
    // Keeps only the low byte of each 32-bit draw.
    byte = static_cast<char>(generator() & 0xff);
  }
  // The temporary stream is flushed and closed at the end of the statement, before the file is
  // loaded.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(VideoPlaybackServiceTest, AVideoThatCannotBePlayedSaysSoAndStaysStopped) {
  const auto random = tempPath() / "random.mp4";
  writeRandomBytes(random, 44);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(random.string()));
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  QSignalSpy errors(&service, &VideoPlaybackService::lastErrorChanged);
  service.load(url);
  // A file that cannot be played is only found out later, unlike a missing one.
  EXPECT_FALSE(service.lastError().has_value()) << "loading says nothing yet";
  // Play pressed before the failure is known: it is stopped again when it comes.
  service.togglePlayPause();
  // Play is reported at once, before the failure is known.
  EXPECT_TRUE(service.isPlaying());
  // Allows up to 20 s for type finding to give up on the noise.
  ASSERT_TRUE(waitUntil([&] { return service.lastError().has_value(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(service.lastError()->startsWith(QStringLiteral("This video can't be played. ")))
      << service.lastError()->toStdString();
  EXPECT_TRUE(service.hasFailed());
  EXPECT_FALSE(service.isPlaying());
  EXPECT_EQ(service.loadedURL(), url);
  // No picture ever came, so there is no frame.
  EXPECT_FALSE(service.currentFrame().has_value());

  // Play does not report playing; the message stays.
  service.togglePlayPause();
  EXPECT_FALSE(service.isPlaying());
  service.rewind();
  service.stop();
  EXPECT_FALSE(service.isPlaying());
  EXPECT_TRUE(service.lastError()->startsWith(QStringLiteral("This video can't be played. ")));

  // A playable video replaces it, without the message.
  const QUrl good = clip("good.avi", 1.0);
  ASSERT_FALSE(HasFatalFailure());
  // A new load clears both the message and the failed state before anything has played.
  service.load(good);
  EXPECT_FALSE(service.lastError().has_value());
  EXPECT_FALSE(service.hasFailed());
  ASSERT_TRUE(waitUntil([&] { return service.currentFrame().has_value(); }));
  service.togglePlayPause();
  EXPECT_TRUE(service.isPlaying());
  EXPECT_FALSE(service.lastError().has_value());
}

// GStreamer's own texts ("Could not determine type of stream.", "Your GStreamer installation is missing a
// plug-in.") go to the log; the status line says what happened in words a user understands, naming a missing
// decoder's format and the package that has it.
TEST_F(VideoPlaybackServiceTest, AFailureIsToldInTheUsersWords) {
  // Two failures: unreadable noise, and a valid AV1 clip whose decoder is made unavailable.
  const auto random = tempPath() / "random.mp4";
  writeRandomBytes(random, 7);
  test::TestClip av1;
  av1.container = test::TestClip::Container::webm;
  av1.codec = test::TestClip::Codec::av1;
  av1.withAudio = false;
  const auto av1Path = tempPath() / "talk.webm";
  writeTestClip(av1Path, av1);
  ASSERT_FALSE(HasFatalFailure());
  // noAv1 stays in scope across the whole loop below.
  test::UnavailableDecoder noAv1("av1dec");

  const struct {
    std::filesystem::path file;
    const char* expected;
  } cases[] = {
      {random,
       "This video can't be played. Its file isn't in a video format this computer can read, or it is "
       "damaged."},
      {av1Path,
       "This video can't be played. This computer has no decoder for AV1 video. Install "
       "gstreamer1.0-plugins-bad to play it."},
  };
  // One service serves both rows; each load clears the previous message, so each wait sees only
  // its own row's text.
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  for (const auto& c : cases) {
    service.load(QUrl::fromLocalFile(QString::fromStdString(c.file.string())));
    ASSERT_TRUE(waitUntil([&] { return service.lastError().has_value(); }, std::chrono::seconds(20))) << c.file;
    EXPECT_EQ(*service.lastError(), QString::fromUtf8(c.expected)) << c.file;
  }
}

// A DVD-style program stream's own clock starts at 0.53 s and its demultiplexer lands past the time of a seek: the
// position reads 0 after loading, a seek to 1.5 s shows the picture at 1.5 s, and playing goes on from there.
TEST_F(VideoPlaybackServiceTest, ADvdClipsTimelineStartsAtZeroAndSeeksShowTheirTime) {
  // The clip comes from the TimedClip support code, whose pictures encode their own time.
  const auto path = test::writeTimedClip(tempPath(), test::programStreamClip());
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(QUrl::fromLocalFile(QString::fromStdString(path.string())));
  ASSERT_TRUE(waitUntil([&] { return settled(service) && service.duration() > 0; }, std::chrono::seconds(20)));
  // Exactly 0.0, not the stream's own starting clock.
  EXPECT_EQ(service.currentTime(), 0.0);
  EXPECT_NEAR(service.duration(), 3.0, 0.3);
  // test::timeShown turns the centre's green channel into the time the picture was made for; -1
  // means no frame.
  const auto shown = [&] {
    const auto frame = service.currentFrame();
    return frame ? test::timeShown(centreColour(*frame)[1]) : -1.0;
  };
  EXPECT_NEAR(shown(), 0.0, 0.04);

  service.seek(1.5);
  ASSERT_TRUE(waitUntil([&] { return settled(service); }, std::chrono::seconds(20)));
  EXPECT_NEAR(shown(), 1.5, 0.04);
  // The service reports the requested 1.5 exactly, even though the demultiplexer landed elsewhere.
  EXPECT_EQ(service.currentTime(), 1.5);

  // The spy is created after the seek, so it counts only positions published while playing.
  QSignalSpy positions(&service, &VideoPlaybackService::currentTimeChanged);
  QElapsedTimer clock;
  clock.start();
  service.togglePlayPause();
  // Waits for an emission and a value that has moved past 1.5.
  ASSERT_TRUE(waitUntil([&] { return positions.count() > 0 && service.currentTime() != 1.5; }));
  EXPECT_GE(service.currentTime(), 1.5);
  // Playback may not run ahead of wall time: at most the elapsed time plus 0.04 s past 1.5.
  EXPECT_LE(service.currentTime(), 1.5 + static_cast<double>(clock.elapsed()) / 1000.0 + 0.04);
}

TEST_F(VideoPlaybackServiceTest, OnlyLocalFilesAreOpened) {
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  // Remote schemes and a file URL with a host are refused.
  for (const char* address : {"http://127.0.0.1:9/clip.avi", "https://example.com/clip.avi",
                              "file://otherhost/clip.avi", "rtsp://127.0.0.1/stream"}) {
    const QUrl url(QString::fromUtf8(address));
    service.load(url);
    // No player is made, yet the URL is still recorded, and there is no picture.
    EXPECT_EQ(service.player(), nullptr) << address;
    EXPECT_EQ(service.loadedURL(), url) << address;
    EXPECT_FALSE(service.currentFrame().has_value()) << address;
  }
}

TEST_F(VideoPlaybackServiceTest, CurrentFrameGivesThePrerollPictureAndKeepsIt) {
  const QUrl url = clip("picture.avi", 1.0, 0xff2060c0);
  ASSERT_FALSE(HasFatalFailure());
  VideoPlaybackService service(settings(), media::AudioOutput::silent);
  service.load(url);
  // The preroll picture is available before play is ever pressed.
  ASSERT_TRUE(waitUntil([&] { return service.currentFrame().has_value(); }));
  EXPECT_FALSE(service.isPlaying());
  ASSERT_TRUE(waitUntil([&] { return settled(service); }));

  const auto first = service.currentFrame();
  ASSERT_TRUE(first.has_value());
  // The generated clip is 64×36.
  EXPECT_EQ(first->width, 64);
  EXPECT_EQ(first->height, 36);
  expectColour(*first, {0xc0, 0x60, 0x20});
  // Nothing new from the paused player: the same picture, the same bytes.
  const auto again = service.currentFrame();
  ASSERT_TRUE(again.has_value());
  // A paused player hands back the same buffer, sequence and owner on each call.
  EXPECT_EQ(again->data, first->data);
  EXPECT_EQ(again->sequence, first->sequence);
  EXPECT_EQ(again->owner, first->owner);

  // The lookup held on its own gives the same picture.
  const auto source = service.frameSource();
  ASSERT_TRUE(source->currentFrame().has_value());
  EXPECT_EQ(source->currentFrame()->data, first->data);

  // A picture handed out stays readable after the video is gone.
  service.unload();
  EXPECT_FALSE(service.currentFrame().has_value());
  EXPECT_FALSE(source->currentFrame().has_value());
  expectColour(*first, {0xc0, 0x60, 0x20});
}

TEST_F(VideoPlaybackServiceTest, TheRenderThreadCanAskForPicturesWhileVideosComeAndGo) {
  const QUrl url = clip("busy.avi", 1.0);
  ASSERT_FALSE(HasFatalFailure());
  auto service = std::make_unique<VideoPlaybackService>(settings(), media::AudioOutput::silent);
  // The compositor holds the lookup weakly, as the camera engine does.
  const std::weak_ptr<VideoFrameSource> source = service->frameSource();
  std::atomic<bool> done{false};
  std::atomic<int> pictures{0};
  std::atomic<int> afterService{0};
  std::atomic<bool> serviceGone{false};
  // Spins without sleeping so that picture requests overlap every load, unload and the
  // destruction.
  std::thread render([&] {
    while (!done) {
      const auto held = source.lock();
      if (!held) {
        continue;
      }
      // gone is read before currentFrame, so a picture counted in afterService was fetched after
      // destruction had finished.
      const bool gone = serviceGone;
      if (auto frame = held->currentFrame()) {
        // Reads the first byte of the last row to touch the far end of the buffer; volatile keeps
        // the read from being dropped.
        volatile std::uint8_t sink = frame->data[frame->stride * (frame->height - 1)];
        (void)sink;
        ++pictures;
        if (gone) {
          ++afterService;
        }
      }
    }
  });
  // Three rounds; the first two unload, and the third is left playing for the destruction.
  for (int round = 0; round < 3; ++round) {
    service->load(url);
    service->togglePlayPause();
    EXPECT_TRUE(waitUntil([&] { return service->currentTime() > 0.2; }));
    if (round < 2) {
      service->unload();
    }
  }
  // The service is destroyed while playing and while the render thread is still asking for
  // pictures.
  service.reset();  // while playing, with the render thread still asking
  serviceGone = true;
  done = true;
  render.join();
  EXPECT_GT(pictures.load(), 0);
  // No picture may come out once the service is gone.
  EXPECT_EQ(afterService.load(), 0);
  // After the join nothing owns the source any more.
  EXPECT_TRUE(source.expired());
}

}  // namespace
}  // namespace vidlark
