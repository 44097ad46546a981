/*
 * Tests the transport text helpers directly, then drives a VideoPanel inside a full window. The
 * fixture writes a real clip into the library's store directory, makes it the only selected item
 * and only then builds and shows the window. Each panel test first waits for the playback service
 * to load asynchronously. It then acts through mouse clicks, slider moves or the panel's scrub
 * calls. It checks the player, the window's view state and the settings store together.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "mainwindow/ApplicationStyle.h"
#include "mainwindow/VideoPanel.h"
#include "mainwindow/VideoTransportText.h"
#include "playback/VideoPlaybackService.h"
#include "settings/SharedSettingsKey.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TestClip.h"

namespace vidlark::mainwindow {
namespace {

namespace Key = SharedSettingsKey;
using vidlark::test::waitUntil;

// A length of 3599.5 rounds to 3600 and so gains an hour field, "1:00:00". 59.4 rounds down to
// "0:59". A length of 0 means not yet known, so only the name is shown. roundedSeconds rounds
// halves up, so 59.5 becomes 60.
TEST(VideoTransportTextTest, TitleChipShowsTheLengthOnceKnown) {
  const QString name = QStringLiteral("Intro");
  EXPECT_EQ(videoTitleChipText(name, 3599.5), QStringLiteral("Intro  \u00b7  1:00:00"));
  EXPECT_EQ(videoTitleChipText(name, 59.4), QStringLiteral("Intro  \u00b7  0:59"));
  EXPECT_EQ(videoTitleChipText(name, 0), name);
  EXPECT_EQ(roundedSeconds(59.5), 60);
  EXPECT_EQ(roundedSeconds(2.49), 2);
}

// An error outranks playing: with an error the kind is error and the text is the error itself,
// whatever the playing flag. With neither an error nor playback, the status is the default
// TransportStatus.
TEST(VideoTransportTextTest, StatusLineSpeakerAndFaces) {
  const std::optional<QString> error = QStringLiteral("This video's file is missing");
  EXPECT_EQ(transportStatus(std::nullopt, false), TransportStatus{});
  EXPECT_EQ(transportStatus(std::nullopt, true),
            (TransportStatus{TransportStatus::Kind::playing, QStringLiteral("Playing Video Out Through Vidlark")}));
  EXPECT_EQ(transportStatus(error, false), (TransportStatus{TransportStatus::Kind::error, *error}));
  EXPECT_EQ(transportStatus(error, true), (TransportStatus{TransportStatus::Kind::error, *error}));

  // The boundaries are exclusive at 0.001, where the speaker is still slashed and 0.0011 already
  // shows one wave. 0.5 is the first volume with two waves.
  const std::pair<double, const char*> speakers[] = {{0, "speaker.slash.fill"},       {0.001, "speaker.slash.fill"},
                                                     {0.0011, "speaker.wave.1.fill"}, {0.49, "speaker.wave.1.fill"},
                                                     {0.5, "speaker.wave.2.fill"},    {1, "speaker.wave.2.fill"}};
  for (const auto& [volume, symbol] : speakers) {
    EXPECT_EQ(volumeSymbolName(volume), QString::fromLatin1(symbol)) << volume;
  }
  // 0.29 expects "28%", not "29%". The popover test below relies on the same text for the same
  // stored fraction.
  const std::pair<double, const char*> sizes[] = {{0.26, "26%"}, {0.15, "15%"}, {0.4, "40%"}, {0.29, "28%"}};
  for (const auto& [fraction, text] : sizes) {
    EXPECT_EQ(cameraBoxSizeText(fraction), QString::fromLatin1(text)) << fraction;
  }
}

// library_ and suite_ come from MainWindowTest. The tests here add a selected video item on top of
// them.
class VideoPanelTest : public test::MainWindowTest {
 protected:
  // A library video backed by a real clip, selected, in a window on screen.
  ContentView& windowWithClip(double seconds = 2.0) {
    // The clip goes inside the library store's directory under the same file name that the item's
    // second field holds, so the item resolves to this file.
    const auto clip = std::filesystem::path(library_->store().directory().toStdString()) / "clip.avi";
    std::filesystem::create_directories(clip.parent_path());
    vidlark::test::TestClip spec;
    spec.seconds = seconds;
    vidlark::test::writeTestClip(clip, spec);
    // The trailing empty braces leave the item's remaining fields at their defaults.
    video_ = library::OverlayLibraryItem{QUuid::createUuid(),
                                         QStringLiteral("clip.avi"),
                                         QStringLiteral("Intro"),
                                         library::OverlayLibraryItemKind::video,
                                         {},
                                         {},
                                         {}};
    // The item is saved and selected before makeWindow, so the window is created with a video
    // already chosen and the panel shown.
    library_->setItems({video_});
    library_->save();
    library_->setSelectedID(video_.id);
    ContentView& window = makeWindow();
    // The window is given a size and shown so that isVisible and isVisibleTo checks, and slider
    // geometry, have real values.
    window.resize(1000, 800);
    window.show();
    return window;
  }

  // The item that windowWithClip created, kept so tests can refer to its id.
  library::OverlayLibraryItem video_;
};

TEST_F(VideoPanelTest, PanelShowsOnlyForAVideoAndItsButtonsFollowThePlayer) {
  ContentView& window = windowWithClip();
  VideoPanel& panel = window.videoPanel();
  EXPECT_TRUE(panel.isVisible());
  VideoPlaybackService& player = window.videoPlayback();
  // The length is known only after loading. The title chip shows "0:02" for the 2-second clip once
  // it is.
  ASSERT_TRUE(waitUntil([&] { return player.duration() > 0; }));
  EXPECT_EQ(panel.titleChip().chipText(), QStringLiteral("Intro  \u00b7  0:02"));
  EXPECT_TRUE(panel.seekRow().isVisibleTo(&panel));
  EXPECT_EQ(panel.totalLabel().text(), QStringLiteral("0:02"));

  // Loaded, not started.
  EXPECT_EQ(panel.playPauseButton().symbolName(), QStringLiteral("play.fill"));
  EXPECT_EQ(panel.playPauseButton().toolTip(), QStringLiteral("Play the video out through the Vidlark camera"));
  EXPECT_FALSE(panel.statusLabel().isVisibleTo(&panel));
  // All three transport buttons are enabled as soon as a video is loaded, even before it plays.
  for (TransportButton* button : {&panel.rewindButton(), &panel.playPauseButton(), &panel.stopButton()}) {
    EXPECT_TRUE(button->isEnabled());
  }
  EXPECT_EQ(panel.rewindButton().symbolName(), QStringLiteral("backward.end.fill"));
  EXPECT_EQ(panel.stopButton().symbolName(), QStringLiteral("stop.fill"));
  EXPECT_FALSE(panel.rewindButton().isPrimary());
  EXPECT_TRUE(panel.playPauseButton().isPrimary());

  // Playback starts within the click, so isPlaying and the new face are checked without waiting.
  QTest::mouseClick(&panel.playPauseButton(), Qt::LeftButton);
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(panel.playPauseButton().symbolName(), QStringLiteral("pause.fill"));
  EXPECT_EQ(panel.playPauseButton().toolTip(), QStringLiteral("Pause"));
  EXPECT_EQ(panel.statusLabel().text(), QStringLiteral("Playing Video Out Through Vidlark"));
  EXPECT_TRUE(panel.statusLabel().isVisibleTo(&panel));
  // The test waits for time to advance so the rewind that follows has a position to go back from.
  ASSERT_TRUE(waitUntil([&] { return player.currentTime() > 0; }));

  QTest::mouseClick(&panel.rewindButton(), Qt::LeftButton);
  EXPECT_TRUE(player.isPlaying()) << "rewinding keeps playing";
  // Stop differs from rewind: it halts playback and resets both the player's time and the seek
  // slider to 0.
  QTest::mouseClick(&panel.stopButton(), Qt::LeftButton);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.currentTime(), 0);
  EXPECT_EQ(panel.seekSlider().value(), 0);
  EXPECT_EQ(panel.playPauseButton().symbolName(), QStringLiteral("play.fill"));

  // The end of the video: back to the start, not playing, no status line.
  QTest::mouseClick(&panel.playPauseButton(), Qt::LeftButton);
  // The end of the clip is signalled by calling handlePlaybackEnded directly rather than waiting
  // for the clip to run out.
  player.handlePlaybackEnded();
  EXPECT_EQ(panel.playPauseButton().symbolName(), QStringLiteral("play.fill"));
  EXPECT_FALSE(panel.statusLabel().isVisibleTo(&panel));
  EXPECT_EQ(panel.seekSlider().value(), 0);
  EXPECT_EQ(panel.elapsedLabel().text(), QStringLiteral("0:00"));

  // Back to the live camera: the selection goes, the player unloads, the panel hides.
  QTest::mouseClick(&panel.liveCameraButton(), Qt::LeftButton);
  EXPECT_FALSE(library_->selectedID().has_value());
  EXPECT_EQ(player.duration(), 0);
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(VideoPanelTest, AVideoThatCannotBePlayedShowsItsErrorAndPlayStaysStopped) {
  // Random bytes under a video's name, as a broken download leaves them.
  const auto file = std::filesystem::path(library_->store().directory().toStdString()) / "broken.mp4";
  std::filesystem::create_directories(file.parent_path());
  {
    // A fixed seed gives the same 64 KiB of bytes on every run, so the failure to play is
    // repeatable.
    std::mt19937 generator(44);
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(generator() & 0xff);
    }
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The item's file name matches the file just written, so the player tries to open those bytes.
  const library::OverlayLibraryItem broken{QUuid::createUuid(),
                                           QStringLiteral("broken.mp4"),
                                           QStringLiteral("Broken"),
                                           library::OverlayLibraryItemKind::video,
                                           {},
                                           {},
                                           {}};
  library_->setItems({broken});
  library_->save();
  library_->setSelectedID(broken.id);
  // The window is built by hand here because windowWithClip would write a playable clip.
  ContentView& window = makeWindow();
  window.resize(1000, 800);
  window.show();
  VideoPanel& panel = window.videoPanel();
  VideoPlaybackService& player = window.videoPlayback();

  // The error arrives asynchronously, like the duration, so the test waits for it before checking
  // the status line.
  ASSERT_TRUE(waitUntil([&] { return player.lastError().has_value(); }));
  EXPECT_TRUE(panel.statusLabel().isVisibleTo(&panel));
  EXPECT_EQ(panel.statusLabel().text(), *player.lastError());
  // The shown message starts with a fixed prefix, and the label wraps because the message can be
  // long.
  EXPECT_TRUE(panel.statusLabel().text().startsWith(QStringLiteral("This video can't be played. ")));
  EXPECT_TRUE(panel.statusLabel().wordWrap());

  // Play on a failed video leaves the player stopped and keeps the error in the status line. The
  // seek row stays hidden and the chip shows only the name, because no length is known.
  QTest::mouseClick(&panel.playPauseButton(), Qt::LeftButton);
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(panel.playPauseButton().symbolName(), QStringLiteral("play.fill"));
  EXPECT_EQ(panel.statusLabel().text(), *player.lastError()) << "the error keeps the status line";
  EXPECT_FALSE(panel.seekRow().isVisibleTo(&panel));
  EXPECT_EQ(panel.titleChip().chipText(), QStringLiteral("Broken"));
}

TEST_F(VideoPanelTest, ScrubbingSeeksOnceOnReleaseClampedToTheLength) {
  ContentView& window = windowWithClip(2.0);
  VideoPanel& panel = window.videoPanel();
  VideoPlaybackService& player = window.videoPlayback();
  // The test also waits for player() because it later reads the underlying player's seeking state
  // and position.
  ASSERT_TRUE(waitUntil([&] { return player.duration() > 0 && player.player() != nullptr; }));
  const double duration = player.duration();

  // Every emission of currentTimeChanged counts as a seek, so the count proves how many seeks
  // happened.
  QSignalSpy positions(&player, &VideoPlaybackService::currentTimeChanged);
  // The user takes the thumb and drags it.
  QSlider& slider = panel.seekSlider();
  // Pressing the thumb down is what puts the view state into scrubbing.
  slider.setSliderDown(true);
  EXPECT_TRUE(window.viewState().isScrubbingVideoProgress);
  // The slider counts milliseconds, so position 1000 is 1.0 s and the elapsed label reads "0:01".
  // Only the view state's scrubbed value moves; the player does not.
  slider.setSliderPosition(1000);
  EXPECT_DOUBLE_EQ(window.viewState().scrubbedVideoProgress, 1.0);
  EXPECT_EQ(panel.elapsedLabel().text(), QStringLiteral("0:01")) << "the label follows the thumb";
  slider.setSliderPosition(slider.maximum());
  EXPECT_EQ(positions.count(), 0) << "nothing seeks while dragging";
  EXPECT_EQ(player.currentTime(), 0);
  // Releasing the thumb emits exactly one seek, to the slider's maximum, which is the clip's
  // length.
  slider.setSliderDown(false);
  EXPECT_FALSE(window.viewState().isScrubbingVideoProgress);
  ASSERT_EQ(positions.count(), 1) << "one seek on release";
  EXPECT_NEAR(player.currentTime(), duration, 0.001);

  // A drag past the end (the state machine itself) seeks once, clamped to the length.
  panel.beginScrubbing();
  panel.scrub(duration + 5);
  EXPECT_EQ(positions.count(), 1);
  panel.endScrubbing();
  EXPECT_FALSE(window.viewState().isScrubbingVideoProgress);
  ASSERT_EQ(positions.count(), 2) << "one seek on release";
  EXPECT_DOUBLE_EQ(player.currentTime(), duration) << "clamped to the length";
  EXPECT_EQ(panel.seekSlider().value(), panel.seekSlider().maximum()) << "the thumb stays where it was let go";

  // A negative target is clamped to 0 and still counts as one seek.
  panel.beginScrubbing();
  panel.scrub(-3);
  panel.endScrubbing();
  EXPECT_EQ(positions.count(), 3);
  EXPECT_EQ(player.currentTime(), 0) << "clamped to the start";
  // The test waits for the underlying player to finish seeking. value_or(-1) makes a missing
  // position fail the 0.15 s tolerance.
  ASSERT_TRUE(waitUntil([&] { return !player.player()->isSeeking(); }));
  EXPECT_NEAR(player.player()->position().value_or(-1), 0, 0.15) << "the real player went there";
}

TEST_F(VideoPanelTest, CameraInCornerPopoverWritesTheInsetsSettings) {
  // "middle" names no corner, and 0.29 lies between the slider's ends. Both are set before the
  // window reads them.
  suite_->setString(Key::videoCameraPiPPlacement, QStringLiteral("middle"));
  suite_->setDouble(Key::videoCameraPiPWidthFraction, 0.29);
  ContentView& window = windowWithClip();
  VideoPanel& panel = window.videoPanel();
  EXPECT_EQ(panel.cameraInCornerButton().symbolName(), QStringLiteral("pip"));
  EXPECT_EQ(panel.cameraInCornerButton().toolTip(), QStringLiteral("Show my camera in a corner while the video plays"));

  // The click opens the popover, creates the settings widget and raises showPiPSettings in the
  // view state.
  QTest::mouseClick(&panel.cameraInCornerButton(), Qt::LeftButton);
  ASSERT_NE(panel.cameraSettings(), nullptr);
  EXPECT_TRUE(window.viewState().showPiPSettings);
  CornerCameraSettings& settings = *panel.cameraSettings();
  // The corner and size groups stay hidden until the camera box is switched on.
  EXPECT_FALSE(settings.cornerGroup().isVisibleTo(&settings)) << "hidden while the camera box is off";
  EXPECT_FALSE(settings.sizeGroup().isVisibleTo(&settings));

  // The toggle writes the enabled setting at once and switches the panel button to the filled
  // symbol.
  QTest::mouseClick(&settings.toggle(), Qt::LeftButton);
  EXPECT_EQ(suite_->boolean(Key::videoCameraPiPEnabled), true);
  EXPECT_EQ(panel.cameraInCornerButton().symbolName(), QStringLiteral("pip.fill"));
  EXPECT_TRUE(settings.cornerGroup().isVisibleTo(&settings));
  // Showing an unknown corner selects segment 3, bottom-right. Neither the stored placement nor
  // the stored fraction is rewritten by being shown.
  EXPECT_TRUE(settings.cornerSegment(3).isChecked()) << "a corner that names no case selects bottom-right";
  EXPECT_EQ(settings.sizeLabel().text(), QStringLiteral("28%"));
  EXPECT_EQ(suite_->string(Key::videoCameraPiPPlacement), QStringLiteral("middle")) << "not repaired by showing it";
  EXPECT_DOUBLE_EQ(suite_->doubleValue(Key::videoCameraPiPWidthFraction), 0.29) << "the slider writes nothing back";

  // Segment 0 writes "topLeft". Moving the size slider to its end writes the top fraction, 0.4,
  // and relabels it "40%".
  QTest::mouseClick(&settings.cornerSegment(0), Qt::LeftButton);
  EXPECT_EQ(suite_->string(Key::videoCameraPiPPlacement), QStringLiteral("topLeft"));
  settings.sizeSlider().triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_DOUBLE_EQ(suite_->doubleValue(Key::videoCameraPiPWidthFraction), 0.4);
  EXPECT_EQ(settings.sizeLabel().text(), QStringLiteral("40%"));

  QTest::mouseClick(&settings.toggle(), Qt::LeftButton);
  EXPECT_FALSE(settings.cornerGroup().isVisibleTo(&settings));
  EXPECT_FALSE(settings.sizeGroup().isVisibleTo(&settings));

  // Hiding the popover from outside clears showPiPSettings, so the view state follows any
  // dismissal.
  panel.cameraSettingsPopover()->hide();
  EXPECT_FALSE(window.viewState().showPiPSettings) << "dismissal closes it";
}

TEST_F(VideoPanelTest, VolumeSliderFollowsThePlayerAndStoresUserMoves) {
  // A stored volume of 0.3 is below 0.5, so the speaker starts with one wave.
  suite_->setDouble(Key::videoPlaybackVolume, 0.3);
  ContentView& window = windowWithClip();
  VideoPanel& panel = window.videoPanel();
  // The speaker label's accessible name carries the symbol name, which the test reads in place of
  // the drawn glyph.
  EXPECT_EQ(panel.speakerLabel().accessibleName(), QStringLiteral("speaker.wave.1.fill"));
  // The spy counts settings writes from this point on, after the window has loaded its volume.
  QSignalSpy writes(suite_.get(), &settings::SettingsStore::changed);
  // A volume change on the player moves the slider to 0 and the speaker to slashed. It also stores
  // one write.
  window.videoPlayback().setVolume(0.0);
  EXPECT_EQ(panel.speakerLabel().accessibleName(), QStringLiteral("speaker.slash.fill"));
  EXPECT_EQ(panel.volumeSlider().value(), 0);
  // A user move to the maximum sets the player's volume to 1.0 and stores 1.0, which makes the
  // second write.
  panel.volumeSlider().triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_DOUBLE_EQ(window.videoPlayback().volume(), 1.0);
  EXPECT_DOUBLE_EQ(suite_->doubleValue(Key::videoPlaybackVolume), 1.0);
  EXPECT_EQ(panel.speakerLabel().accessibleName(), QStringLiteral("speaker.wave.2.fill"));
  EXPECT_EQ(writes.count(), 2) << "one store for the model's change, one for the user's";
}

TEST_F(VideoPanelTest, AClickOnTheSeekTrackJumpsToWhereItLands) {
  // The application's style: a click on a track puts the thumb there.
  QApplication::setStyle(new ApplicationStyle);
  ContentView& window = windowWithClip(2.0);
  VideoPanel& panel = window.videoPanel();
  VideoPlaybackService& player = window.videoPlayback();
  ASSERT_TRUE(waitUntil([&] { return player.duration() > 0 && player.player() != nullptr; }));
  QSlider& slider = panel.seekSlider();
  // The test waits until the slider is on screen so that its width is laid out before the click
  // position is computed.
  ASSERT_TRUE(waitUntil([&] { return slider.isVisible(); }));
  // The click lands three quarters along the track at mid-height. The time is allowed a tolerance
  // of 10 % of the length.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(slider.width() * 3 / 4, slider.height() / 2));
  EXPECT_NEAR(player.currentTime(), 0.75 * player.duration(), 0.1 * player.duration());
  // A single click leaves no scrubbing state behind, and the slider's value equals the new time in
  // milliseconds, rounded.
  EXPECT_FALSE(window.viewState().isScrubbingVideoProgress);
  EXPECT_EQ(slider.value(), static_cast<int>(std::lround(player.currentTime() * 1000)));
}

}  // namespace
}  // namespace vidlark::mainwindow
