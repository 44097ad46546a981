#include <gtest/gtest.h>

#include <QSignalSpy>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <glib.h>

#include "platform/media/DecoderCheck.h"
#include "platform/media/LocalMedia.h"
#include "platform/media/PlaybackPipeline.h"
#include "platform/media/PosterFrameGrabber.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestClip.h"
#include "tests/support/TimedClip.h"
#include "tests/support/UnavailableDecoder.h"

namespace vidlark::media {
namespace {

using test::waitUntil;

class PlaybackPipelineTest : public test::TempDirTest {
 protected:
  std::filesystem::path clip(const std::string& name, const test::TestClip& spec = {}) {
    const auto path = tempPath() / name;
    writeTestClip(path, spec);
    return path;
  }

  std::filesystem::path truncated(const std::filesystem::path& source, std::size_t size, const std::string& name) {
    return test::writeTruncatedCopy(source, size, tempPath() / name);
  }

  static void writeRandomBytes(const std::filesystem::path& path, std::size_t size) {
    std::mt19937 random(44);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(random() & 0xff);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(PlaybackPipelineTest, PrerollsTheFirstPictureAsBgraWhilePaused) {
  test::TestClip spec;
  spec.argb = 0xff2060c0;
  const auto path = clip("solid.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
  QSignalSpy durations(&pipeline, &PlaybackPipeline::durationChanged);
  auto slot = pipeline.frameSlot();

  ASSERT_TRUE(waitUntil([&] { return slot->sequence() > 0 && settled.count() > 0; }));
  EXPECT_FALSE(pipeline.isPlaying());
  EXPECT_TRUE(pipeline.usesSilentAudio());
  const auto frame = slot->latest();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width, 64);
  EXPECT_EQ(frame->height, 36);
  EXPECT_GE(frame->stride, 64 * 4);
  const std::uint8_t* pixel = frame->data + 18 * frame->stride + 32 * 4;
  EXPECT_NEAR(pixel[0], 0xc0, 12);  // blue first
  EXPECT_NEAR(pixel[1], 0x60, 12);
  EXPECT_NEAR(pixel[2], 0x20, 12);
  EXPECT_EQ(pixel[3], 0xff);

  ASSERT_GE(durations.count(), 1);
  EXPECT_NEAR(durations.last().at(0).toDouble(), 1.0, 0.05);
  ASSERT_TRUE(pipeline.duration().has_value());
  EXPECT_NEAR(*pipeline.duration(), 1.0, 0.05);
}

TEST_F(PlaybackPipelineTest, PlaysThroughPausesAtTheEndAndDoesNotLoop) {
  test::TestClip spec;
  spec.seconds = 0.5;
  const auto path = clip("short.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  // The default output: with no sound server here it must still play (on the silent fallback).
  PlaybackPipeline pipeline(path, AudioOutput::defaultDevice);
  QSignalSpy ended(&pipeline, &PlaybackPipeline::endOfStream);
  auto slot = pipeline.frameSlot();
  ASSERT_TRUE(waitUntil([&] { return pipeline.hasPrerolled(); }));
  const auto prerollSequence = slot->sequence();

  pipeline.play();
  EXPECT_TRUE(pipeline.isPlaying());
  ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
  EXPECT_FALSE(pipeline.isPlaying());
  EXPECT_GT(slot->sequence(), prerollSequence + 1);  // new pictures came while it played
  EXPECT_FALSE(pipeline.playingPosition().has_value());
  ASSERT_TRUE(pipeline.position().has_value());
  EXPECT_NEAR(*pipeline.position(), 0.5, 0.11);
  EXPECT_TRUE(slot->latest().has_value());  // the last picture stays
}

TEST_F(PlaybackPipelineTest, SeeksExactlyAlsoWhenAskedBeforeThePrerollIsDone) {
  test::TestClip spec;
  spec.seconds = 2.0;
  const auto path = clip("two.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);

  pipeline.seek(1.3);  // still prerolling: runs once the preroll is done
  EXPECT_TRUE(pipeline.isSeeking());
  ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }));
  EXPECT_FALSE(pipeline.isSeeking());
  ASSERT_TRUE(pipeline.position().has_value());
  EXPECT_NEAR(*pipeline.position(), 1.3, 0.001);

  const struct {
    double requested;
    double expected;
  } cases[] = {{0.5, 0.5}, {1.75, 1.75}, {-3, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    const auto before = settled.count();
    pipeline.seek(c.requested);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > before; })) << c.requested;
    ASSERT_TRUE(pipeline.position().has_value());
    EXPECT_NEAR(*pipeline.position(), c.expected, 0.001) << c.requested;
  }
}

// Longer than the player gives a file for its first picture (PlaybackPipeline::kPrerollWatchLimitMs), so that a
// slow opening fails in the player rather than in the wait.
constexpr std::chrono::seconds kOpening{20};

// The time a timed clip's picture shows, from the grey at its centre.
double timeShownBy(const VideoFrame& frame) {
  return test::timeShown(frame.data[(frame.height / 2) * frame.stride + (frame.width / 2) * 4 + 1]);
}

// Camcorder and DVD files are timed from their multiplexer's offset (1.47 s, 0.53 s into their own clock), and a
// program stream's demultiplexer lands on the key frame after a time's byte offset; whatever the container, the
// timeline starts at the first picture and a seek shows the picture of the time asked for.
TEST_F(PlaybackPipelineTest, EveryContainersTimelineStartsAtItsFirstPictureAndSeeksShowThatTime) {
  constexpr double kOnePicture = 0.04;
  for (const test::TimedClip& spec : test::everyContainer()) {
    const auto path = test::writeTimedClip(tempPath(), spec);
    ASSERT_FALSE(HasFatalFailure());
    PlaybackPipeline pipeline(path, AudioOutput::silent);
    QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
    ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }, kOpening)) << spec.name;
    ASSERT_FALSE(pipeline.failure().has_value()) << spec.name;
    ASSERT_TRUE(pipeline.position().has_value()) << spec.name;
    EXPECT_NEAR(*pipeline.position(), 0.0, 0.001) << spec.name;
    EXPECT_NEAR(timeShownBy(*pipeline.frameSlot()->latest()), 0.0, kOnePicture) << spec.name;
    ASSERT_TRUE(pipeline.duration().has_value()) << spec.name;
    EXPECT_NEAR(*pipeline.duration(), 3.0, 0.3) << spec.name;

    // Times inside a picture's span (each lasts 0.04 s), so that the picture that shows them is one.
    for (const double time : {1.5, 0.62, 2.9, 0.0}) {
      const auto before = settled.count();
      pipeline.seek(time);
      ASSERT_TRUE(waitUntil([&] { return settled.count() > before; }, std::chrono::seconds(10)))
          << spec.name << " at " << time;
      const double pictureStart = std::floor(time / kOnePicture + 1e-9) * kOnePicture;
      EXPECT_NEAR(timeShownBy(*pipeline.frameSlot()->latest()), pictureStart, 0.75 * kOnePicture)
          << spec.name << " at " << time;
      ASSERT_TRUE(pipeline.position().has_value());
      EXPECT_NEAR(*pipeline.position(), time, kOnePicture) << spec.name << " at " << time;
    }
  }
}

TEST_F(PlaybackPipelineTest, ASeekAskedBeforeTheFirstPictureCountsFromIt) {
  for (const test::TimedClip& spec : {test::camcorderClip(), test::programStreamClip()}) {
    const auto path = test::writeTimedClip(tempPath(), spec);
    ASSERT_FALSE(HasFatalFailure());
    PlaybackPipeline pipeline(path, AudioOutput::silent);
    QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
    pipeline.seek(1.5);
    ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }, kOpening)) << spec.name;
    EXPECT_NEAR(timeShownBy(*pipeline.frameSlot()->latest()), 1.48, 0.03) << spec.name;
    // Played on from there, the position goes on from the time asked for, not from the file's own clock.
    QElapsedTimer clock;
    clock.start();
    pipeline.play();
    ASSERT_TRUE(waitUntil([&] { return pipeline.playingPosition().has_value(); })) << spec.name;
    const double position = *pipeline.playingPosition();
    EXPECT_GE(position, 1.5 - 0.04) << spec.name;
    EXPECT_LE(position, 1.5 + static_cast<double>(clock.elapsed()) / 1000.0 + 0.04) << spec.name;
  }
}

// While a program stream plays, a seek lands on the key frame after the time's byte offset until it is asked again
// from further back; what shows once it settled is the time asked for, played on from there.
TEST_F(PlaybackPipelineTest, ASeekWhilePlayingShowsTheTimeAskedFor) {
  const auto path = test::writeTimedClip(tempPath(), test::programStreamClip());
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
  ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }, kOpening));
  pipeline.play();
  ASSERT_TRUE(waitUntil([&] { return pipeline.playingPosition().value_or(0) > 0.2; }));
  for (const double time : {1.5, 0.62}) {
    const auto before = settled.count();
    QElapsedTimer clock;
    clock.start();
    pipeline.seek(time);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > before; }, std::chrono::seconds(10))) << time;
    const double shown = timeShownBy(*pipeline.frameSlot()->latest());
    EXPECT_GE(shown, time - 0.04) << time;
    EXPECT_LE(shown, time + static_cast<double>(clock.elapsed()) / 1000.0 + 0.04) << time;
    EXPECT_TRUE(pipeline.isPlaying()) << time;
  }
}

// A decoder that is not installed is named, with the package that has it; without the sound's decoder the video
// still plays.
TEST_F(PlaybackPipelineTest, AMissingDecoderIsNamedWithItsPackage) {
  test::TestClip av1;
  av1.container = test::TestClip::Container::webm;
  av1.codec = test::TestClip::Codec::av1;
  av1.withAudio = false;
  const auto av1Path = clip("av1.webm", av1);
  const auto camcorder = test::writeTimedClip(tempPath(), test::camcorderClip());
  ASSERT_FALSE(HasFatalFailure());
  {
    test::UnavailableDecoder noAv1("av1dec");
    PlaybackPipeline pipeline(av1Path, AudioOutput::silent);
    QSignalSpy failures(&pipeline, &PlaybackPipeline::failed);
    ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; }, kOpening));
    EXPECT_EQ(pipeline.failure(), PlaybackFailure::missingDecoder);
    EXPECT_EQ(pipeline.missingDecoders(), (std::vector<MissingDecoder>{{MissingDecoder::Stream::video, "AV1 video",
                                                                        "gstreamer1.0-plugins-bad", "AV1 decoder"}}));
  }
  {
    test::UnavailableDecoder noAc3("avdec_ac3");
    test::UnavailableDecoder noFixedAc3("avdec_ac3_fixed");
    test::UnavailableDecoder noA52("a52dec");
    PlaybackPipeline pipeline(camcorder, AudioOutput::silent);
    QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
    ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }, kOpening));
    EXPECT_FALSE(pipeline.failure().has_value());
    ASSERT_EQ(pipeline.missingDecoders().size(), 1u);
    EXPECT_EQ(pipeline.missingDecoders()[0].stream, MissingDecoder::Stream::audio);
    EXPECT_EQ(pipeline.missingDecoders()[0].format, "AC-3 (ATSC A/52) audio");
    EXPECT_EQ(pipeline.missingDecoders()[0].package, "gstreamer1.0-libav");
    pipeline.play();
    EXPECT_TRUE(pipeline.isPlaying());
  }
}

// What the library asks of a video it adds: every format people record and download decodes here, and a decoder
// made unavailable is named.
TEST_F(PlaybackPipelineTest, TheDecoderCheckNamesWhatIsMissingAndNothingElse) {
  std::vector<std::filesystem::path> playable;
  for (const test::TimedClip& spec : test::everyContainer()) {
    playable.push_back(test::writeTimedClip(tempPath(), spec));
  }
  for (const auto container : {test::TestClip::Container::mp4, test::TestClip::Container::webm}) {
    test::TestClip av1;
    av1.container = container;
    av1.codec = test::TestClip::Codec::av1;
    av1.withAudio = false;
    playable.push_back(clip(container == test::TestClip::Container::mp4 ? "av1.mp4" : "av1.webm", av1));
  }
  const auto text = tempPath() / "notes.mp4";
  std::ofstream(text) << "this is not a video";
  ASSERT_FALSE(HasFatalFailure());
  for (const auto& path : playable) {
    EXPECT_EQ(findMissingDecoders(path), std::vector<MissingDecoder>{}) << path;
    PlaybackPipeline pipeline(path, AudioOutput::silent);
    ASSERT_TRUE(waitUntil([&] { return pipeline.hasPrerolled() || pipeline.failure(); }, kOpening)) << path;
    EXPECT_TRUE(pipeline.hasPrerolled()) << path;
  }
  EXPECT_EQ(findMissingDecoders(text), std::vector<MissingDecoder>{});

  test::UnavailableDecoder noAv1("av1dec");
  test::UnavailableDecoder noH264("avdec_h264");
  test::UnavailableDecoder noOpenH264("openh264dec");
  const auto missing = findMissingDecoders(playable[0]);  // the camcorder's H.264
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].stream, MissingDecoder::Stream::video);
  EXPECT_EQ(missing[0].format.rfind("H.264", 0), 0u) << missing[0].format;
  EXPECT_EQ(missing[0].package, "gstreamer1.0-libav");
  for (const auto& av1 : {playable[playable.size() - 2], playable.back()}) {
    const auto named = findMissingDecoders(av1);
    ASSERT_EQ(named.size(), 1u) << av1;
    EXPECT_EQ(named[0].format, "AV1 video") << av1;
  }
}

TEST_F(PlaybackPipelineTest, VolumeIsLimitedToTheSinkRange) {
  const auto path = clip("volume.avi");
  ASSERT_FALSE(HasFatalFailure());
  PlaybackPipeline pipeline(path, AudioOutput::silent);
  const struct {
    double given;
    double applied;
  } cases[] = {{0.4, 0.4},
               {1.0, 1.0},
               {1.7, 1.0},
               {-0.2, 0.0},
               {std::numeric_limits<double>::quiet_NaN(), 0.0},
               {std::numeric_limits<double>::infinity(), 1.0}};
  for (const auto& c : cases) {
    pipeline.setVolume(c.given);
    EXPECT_DOUBLE_EQ(pipeline.appliedVolume(), c.applied) << c.given;
  }
}

TEST_F(PlaybackPipelineTest, AFileThatIsNoVideoFailsAndGivesNoPicture) {
  const auto text = tempPath() / "notes.avi";
  std::ofstream(text) << "this is not a video";
  const auto random = tempPath() / "random.mp4";
  writeRandomBytes(random, 64 * 1024);
  test::TestClip spec = test::silentPatternMp4(320, 180);
  spec.indexFirst = false;  // as a camera writes it: the first bytes hold pictures, the index comes last
  const auto whole = clip("camera.mp4", spec);
  ASSERT_FALSE(HasFatalFailure());
  const auto head = truncated(whole, 15 * 1024, "head.mp4");

  for (const auto& path : {text, random, head}) {
    PlaybackPipeline pipeline(path, AudioOutput::silent);
    QSignalSpy failures(&pipeline, &PlaybackPipeline::failed);
    ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; })) << path;
    ASSERT_TRUE(pipeline.failure().has_value()) << path;
    EXPECT_NE(*pipeline.failure(), PlaybackFailure::refersElsewhere) << path;
    pipeline.play();
    EXPECT_FALSE(pipeline.isPlaying()) << path;
    EXPECT_EQ(pipeline.frameSlot()->sequence(), 0u) << path;
    EXPECT_FALSE(pipeline.frameSlot()->latest().has_value()) << path;
    QCoreApplication::processEvents();
    EXPECT_EQ(failures.count(), 1) << "reported once: " << path;
  }
}

// Loads that race GStreamer's own set-up: the demuxer's error is now and then swallowed by the decoder, and then
// neither an error nor a picture ever comes; a file cut off after its index settles as if it were paused at its
// end, with no picture. Every one of these loads must end in a failure.
TEST_F(PlaybackPipelineTest, ATruncatedClipFailsOnEveryLoad) {
  const test::TestClip spec = test::silentPatternMp4(160, 90);
  const auto whole = clip("whole.mp4", spec);
  ASSERT_FALSE(HasFatalFailure());
  const std::filesystem::path files[] = {truncated(whole, 200, "header.mp4"), truncated(whole, 2000, "early.mp4")};

  // Four at a time, as the races come more often on a busy machine.
  constexpr int kRounds = 80;
  constexpr int kAtOnce = 4;
  int loads = 0;
  std::map<PlaybackFailure, int> reasons;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<PlaybackPipeline>> pipelines;
    std::vector<std::unique_ptr<QSignalSpy>> failures;
    for (int i = 0; i < kAtOnce; ++i) {
      pipelines.push_back(std::make_unique<PlaybackPipeline>(files[(round + i) % 2], AudioOutput::silent));
      failures.push_back(std::make_unique<QSignalSpy>(pipelines.back().get(), &PlaybackPipeline::failed));
    }
    const bool allFailed = waitUntil([&] {
      return std::all_of(failures.begin(), failures.end(), [](const auto& spy) { return spy->count() == 1; });
    });
    if (!allFailed) {
      for (int i = 0; i < kAtOnce; ++i) {
        ADD_FAILURE() << "round " << round << ": " << files[(round + i) % 2] << " failed " << failures[i]->count()
                      << " times, prerolled " << pipelines[i]->hasPrerolled() << ", pictures "
                      << pipelines[i]->frameSlot()->sequence();
      }
      return;
    }
    for (const auto& pipeline : pipelines) {
      pipeline->play();
      EXPECT_FALSE(pipeline->isPlaying());
      EXPECT_EQ(pipeline->frameSlot()->sequence(), 0u);
      ++reasons[pipeline->failure().value_or(PlaybackFailure::unavailable)];
      ++loads;
    }
  }
  EXPECT_EQ(loads, kRounds * kAtOnce);
  EXPECT_EQ(reasons.count(PlaybackFailure::unavailable), 0u);
  EXPECT_EQ(reasons.count(PlaybackFailure::refersElsewhere), 0u);
}

// Playlists and manifests name media on a server; a library video is a file on this computer, and nothing is
// fetched for it, whatever its name says.
TEST_F(PlaybackPipelineTest, APlaylistIsRefusedAndNothingIsFetched) {
  test::TestClip spec;
  spec.withAudio = false;
  const auto video = clip("segment.avi", spec);
  ASSERT_FALSE(HasFatalFailure());
  std::ifstream segment(video, std::ios::binary);
  const std::string segmentBytes(std::istreambuf_iterator<char>(segment), {});
  test::HttpTestServer server;
  server.route("/segment.avi", 200, QByteArray(segmentBytes.data(), static_cast<qsizetype>(segmentBytes.size())),
               "video/x-msvideo");
  const std::string address = server.url("/segment.avi").toString().toStdString();
  const std::string hls =
      "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + address + "\n#EXT-X-ENDLIST\n";
  const std::string dash =
      "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
      "mediaPresentationDuration=\"PT1S\" minBufferTime=\"PT1S\" "
      "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">"
      "<Period><AdaptationSet mimeType=\"video/mp4\"><Representation id=\"1\" bandwidth=\"1000\">"
      "<BaseURL>" +
      address + "</BaseURL></Representation></AdaptationSet></Period></MPD>\n";
  const struct {
    const char* name;
    const std::string& content;
  } cases[] = {{"list.m3u8", hls}, {"disguised.mp4", hls}, {"stream.mpd", dash}};
  for (const auto& c : cases) {
    const auto path = tempPath() / c.name;
    std::ofstream(path) << c.content;
    EXPECT_TRUE(refersToMediaElsewhere(path)) << c.name;

    PlaybackPipeline pipeline(path, AudioOutput::silent);
    QSignalSpy failures(&pipeline, &PlaybackPipeline::failed);
    ASSERT_TRUE(waitUntil([&] { return failures.count() == 1; })) << c.name;
    EXPECT_EQ(pipeline.failure(), PlaybackFailure::refersElsewhere) << c.name;
    EXPECT_EQ(pipeline.frameSlot()->sequence(), 0u) << c.name;
    // Room for a request that was sent to arrive.
    EXPECT_FALSE(waitUntil([&] { return !server.requests().isEmpty(); }, std::chrono::milliseconds(300))) << c.name;
  }
  EXPECT_TRUE(server.requests().isEmpty());
  // The segment itself is a video.
  EXPECT_FALSE(refersToMediaElsewhere(video));
}

TEST_F(PlaybackPipelineTest, OnlyPlaylistsManifestsAndTextReferToMediaElsewhere) {
  test::TestClip avi;
  test::TestClip mp4;
  mp4.withAudio = false;
  mp4.container = test::TestClip::Container::mp4;
  const auto aviPath = clip("clip.avi", avi);
  const auto mp4Path = clip("clip.mp4", mp4);
  ASSERT_FALSE(HasFatalFailure());
  const auto write = [&](const char* name, const std::string& content) {
    const auto path = tempPath() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  const auto random = tempPath() / "random.mp4";
  writeRandomBytes(random, 4096);
  const struct {
    std::filesystem::path path;
    bool elsewhere;
  } cases[] = {
      {aviPath, false},
      {mp4Path, false},
      {random, false},
      {write("empty.mp4", ""), false},
      {write("plain.m3u", "#EXTM3U\n#EXTINF:1,Song\nhttp://127.0.0.1:9/song.mp3\n"), true},
      {write("links.mp4", "http://127.0.0.1:9/a.mp4\nhttp://127.0.0.1:9/b.mp4\n"), true},
      {write("page.mov", "<!DOCTYPE html><html><body>not a video</body></html>"), true},
      {tempPath() / "missing.mp4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refersToMediaElsewhere(c.path), c.elsewhere) << c.path;
  }
}

// Counts what GStreamer's libraries complain about (criticals and warnings) while it lives.
class GStreamerComplaints {
 public:
  GStreamerComplaints() {
    for (const char* domain : kDomains) {
      handlers_.push_back(g_log_set_handler(
          domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
          [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
            auto* complaints = static_cast<GStreamerComplaints*>(self);
            std::lock_guard lock(complaints->mutex_);
            complaints->messages_.push_back(message != nullptr ? message : "");
          },
          this));
    }
  }
  ~GStreamerComplaints() {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
      g_log_remove_handler(kDomains[i], handlers_[i]);
    }
  }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

 private:
  static constexpr const char* kDomains[] = {"GStreamer", "GStreamer-App", "GStreamer-Video"};
  std::vector<guint> handlers_;
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

TEST_F(PlaybackPipelineTest, ASeekAfterPlayingLeavesTheSinksPictureToTheSink) {
  test::TestClip spec;
  spec.seconds = 2.0;
  spec.withAudio = false;
  spec.container = test::TestClip::Container::mp4;  // its decoder announces its caps again after a seek
  const auto path = clip("seek.mp4", spec);
  ASSERT_FALSE(HasFatalFailure());
  GStreamerComplaints complaints;
  {
    PlaybackPipeline pipeline(path, AudioOutput::silent);
    QSignalSpy settled(&pipeline, &PlaybackPipeline::settled);
    auto slot = pipeline.frameSlot();
    ASSERT_TRUE(waitUntil([&] { return settled.count() > 0 && slot->sequence() > 0; }));
    // The first picture is kept (as a reader of the slot keeps the picture it shows) while the video plays and
    // then seeks, which makes the sink preroll again.
    const auto held = slot->latest();
    ASSERT_TRUE(held.has_value());
    pipeline.play();
    ASSERT_TRUE(waitUntil([&] { return slot->sequence() >= 4; }));
    const auto before = settled.count();
    pipeline.seek(0.3);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > before; }));
    pipeline.pause();
    pipeline.seek(0.6);
    ASSERT_TRUE(waitUntil([&] { return settled.count() > before + 1; }));
    EXPECT_EQ(held->data[3], 0xff);  // the kept picture is still readable
  }
  EXPECT_TRUE(complaints.messages().empty()) << complaints.messages().front();
}

// Whether two pictures agree at points where a turned gradient differs from an unturned one.
void expectSamePicture(const VideoFrame& played, const VideoFrame& poster, const std::string& what) {
  ASSERT_EQ(played.width, poster.width) << what;
  ASSERT_EQ(played.height, poster.height) << what;
  for (const auto& [fx, fy] :
       {std::pair{0.5, 0.15}, std::pair{0.5, 0.85}, std::pair{0.15, 0.5}, std::pair{0.85, 0.5}}) {
    const int x = static_cast<int>(fx * played.width);
    const int y = static_cast<int>(fy * played.height);
    const std::uint8_t* a = played.data + y * played.stride + x * 4;
    const std::uint8_t* b = poster.data + y * poster.stride + x * 4;
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_NEAR(a[channel], b[channel], 40) << what << " at " << x << "," << y << " channel " << channel;
    }
  }
}

TEST_F(PlaybackPipelineTest, ATurnedRecordingPlaysUprightAsItsPosterShowsIt) {
  for (const int degrees : {0, 90, 180, 270}) {
    test::TestClip spec;
    spec.pattern = "gradient";  // dark at the top, light at the bottom
    spec.seconds = 0.5;
    spec.withAudio = false;
    spec.container = test::TestClip::Container::quickTime;
    spec.rotationDegrees = degrees;
    const auto path = clip("turned" + std::to_string(degrees) + ".mov", spec);
    ASSERT_FALSE(HasFatalFailure());
    const auto poster = PosterFrameGrabber::grab(path.string(), [](std::optional<double>) { return 0.5; }, {});
    ASSERT_TRUE(poster.has_value()) << degrees;

    PlaybackPipeline pipeline(path, AudioOutput::silent);
    auto slot = pipeline.frameSlot();
    ASSERT_TRUE(waitUntil([&] { return slot->sequence() > 0; })) << degrees;
    const auto played = slot->latest();
    ASSERT_TRUE(played.has_value());
    const bool quarter = degrees == 90 || degrees == 270;
    EXPECT_EQ(played->width, quarter ? 36 : 64) << degrees;
    EXPECT_EQ(played->height, quarter ? 64 : 36) << degrees;
    expectSamePicture(*played, *poster, std::to_string(degrees) + " degrees");
  }
}

}  // namespace
}  // namespace vidlark::media
