/*
 * Tests the main content window built by ContentView. It covers the steps run each time the window
 * is shown, settings-write handlers that act only while the window is on screen, overlay placement
 * driven by the effect, camera switching, publishing frames to the shared buffer, the onboarding
 * sheet, appearance and the settings record. The fixture builds a real library controller and real
 * weather, now-playing and RSS services on a test HTTP server, a manual clock and timers, plus two
 * settings stores: standard defaults and a suite. makeWindow builds any number of windows over
 * these same services and keeps them alive in windows_. The centre pixel of the published frame
 * shows which solid-colour test camera is feeding.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDialog>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QUuid>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "camera/PerformanceMonitor.h"
#include "effects/VideoEffect.h"
#include "library/OverlayLibraryController.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/CameraFeedBar.h"
#include "mainwindow/ColorScheme.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ExtensionActivation.h"
#include "overlay/OverlayController.h"
#include "platform/dispatch/Clock.h"
#include "platform/net/Fetcher.h"
#include "platform/settings/SettingsStore.h"
#include "settings/SharedSettingsKey.h"
#include "shared/FrameBridge.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/lowerthird/ManualTimerScheduler.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/QtTestHelpers.h"
#include "tests/support/TempDir.h"

namespace vidlark::mainwindow {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;
namespace Key = SharedSettingsKey;
namespace Standard = StandardDefaultsKey;

// A string_view need not be null-terminated, so its length is passed explicitly.
QString text(std::string_view raw) {
  return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Never reports awaiting approval. It counts activations, and onActivate lets a test capture the
// window's state at the exact moment activation is requested.
class FakeExtension final : public ExtensionActivation {
 public:
  bool isAwaitingApproval() const override { return false; }
  void activate() override {
    ++activations;
    if (onActivate) {
      onActivate();
    }
  }
  void openSystemSettings() override {}

  int activations = 0;
  std::function<void()> onActivate;
};

class GrantedAuthorization final : public media::CameraAuthorization {
 public:
  media::CameraAuthorizationStatus status() override { return media::CameraAuthorizationStatus::authorized; }
  void requestAccess(std::function<void()> answered) override { answered(); }
};

// A test camera showing one solid colour instead of the bars.
media::CaptureDevice solidCamera(std::string id, const char* pattern) {
  // The structured binding refers into device.source.properties, so the "pattern" property is
  // rewritten in place. A device with no such property is returned unchanged.
  media::CaptureDevice device = media::TestCaptureDeviceProvider::testDevice(id, id);
  for (auto& [name, value] : device.source.properties) {
    if (name == "pattern") {
      value = pattern;
    }
  }
  return device;
}

// The pixel at the centre of the published frame, as B, G, R, A; nothing before the first frame. Freshness is the
// extension's business and depends on the machine's load, so it is not asked for here.
std::optional<std::array<int, 4>> publishedCentre() {
  const std::optional<FrameState> state = FrameBridge::readState();
  std::optional<SharedFrameBuffer> buffer = FrameBridge::openSharedBuffer(false);
  // A missing state, a generation of 0 or a buffer that will not open all count as no frame yet.
  if (!state || state->generation == 0 || !buffer) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(FrameBridge::bufferLength);
  // A copy that does not report copied is treated like no frame, so callers simply keep polling.
  if (buffer->copyFrame(pixels.data(), FrameBridge::bytesPerRow) != SharedFrameBuffer::CopyResult::copied) {
    return std::nullopt;
  }
  // Byte offset of the centre pixel: height/2 rows of bytesPerRow bytes, plus width/2 pixels of 4
  // bytes each.
  const std::size_t at = (FrameBridge::height / 2) * FrameBridge::bytesPerRow + (FrameBridge::width / 2) * 4;
  return std::array<int, 4>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

bool centreIs(int blue, int green, int red) {
  const std::optional<std::array<int, 4>> pixel = publishedCentre();
  // Each colour channel may differ by up to 24, while alpha must be exactly 255. For example, a
  // reading of (10, 240, 12, 255) counts as green (0, 255, 0).
  const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
  return pixel && near((*pixel)[0], blue) && near((*pixel)[1], green) && near((*pixel)[2], red) && (*pixel)[3] == 255;
}

class ContentViewTest : public test::TempDirTest {
 protected:
  ContentViewTest() {
    library::OverlayLibraryController::Options options;
    options.libraryDirectory = QString::fromStdString((tempPath() / "Library").string());
    // The library writes the video title into the suite through this callback, which is how
    // selecting an item changes the stored title.
    options.setVideoTitle = [settings = SharedSettings(suite_)](const QString& title) {
      settings.setLowerThirdVideoTitleText(title);
    };
    library_ = std::make_unique<library::OverlayLibraryController>(options);
    // Both weather endpoints point at the root of the local test server, so the service never
    // leaves the machine.
    weather_ = std::make_unique<lowerthird::WeatherService>(
        SharedSettings(suite_), fetcher_, timers_, lowerthird::WeatherEndpoints{server_.url(""), server_.url("")});
    // No bus: every poll finds nothing playing, which is all these tests need of the service.
    nowPlaying_ = std::make_unique<lowerthird::NowPlayingService>(
        SharedSettings(suite_), QDBusConnection(QStringLiteral("vidlark-test-no-bus")), timers_);
    rss_ = std::make_unique<lowerthird::RSSFeedService>(SharedSettings(suite_), fetcher_, timers_);
  }

  // With no argument the window uses the fixture's suite, while a caller may pass
  // SharedSettings(nullptr) for a window with no suite. The engine is given only the cameras and
  // the granting authorization.
  ContentView& makeWindow(std::optional<SharedSettings> suite = std::nullopt) {
    CameraEngine::Dependencies engine;
    engine.devices = cameras_;
    engine.authorization = std::make_shared<GrantedAuthorization>();
    windows_.push_back(
        std::make_unique<ContentView>(ContentView::Services{*library_, extension_, *weather_, *nowPlaying_, *rss_, {}},
                                      standard_, suite.value_or(SharedSettings(suite_)), std::move(engine)));
    // The window is owned by a unique_ptr, so the returned reference stays valid when windows_
    // grows.
    return *windows_.back();
  }

  ContentView& showWindow() {
    ContentView& window = makeWindow();
    window.show();
    return window;
  }

  // An image and a video in the library, the image first.
  void seedLibrary() {
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The library directory is created first, because QImage::save does not create missing
    // directories.
    QDir().mkpath(library_->store().directory());
    ASSERT_TRUE(picture.save(library_->store().directory() + QStringLiteral("/picture.png")));
    image_ = library::OverlayLibraryItem{QUuid::createUuid(),
                                         QStringLiteral("picture.png"),
                                         QStringLiteral("Sunset"),
                                         library::OverlayLibraryItemKind::image,
                                         {},
                                         {},
                                         {}};
    video_ = library::OverlayLibraryItem{QUuid::createUuid(),
                                         QStringLiteral("clip.mp4"),
                                         QStringLiteral("Intro Clip"),
                                         library::OverlayLibraryItemKind::video,
                                         {},
                                         {},
                                         {}};
    // The image comes first in the list, and save() writes the list out so a later load() reads it
    // back.
    library_->setItems({image_, video_});
    library_->save();
  }

  // The "<absent>" marker tells a key that was never written apart from one holding an empty
  // string.
  QString stored(const QString& key) const { return suite_->string(key).value_or(QStringLiteral("<absent>")); }

  std::shared_ptr<settings::SettingsStore> standard_ = std::make_shared<settings::SettingsStore>();
  std::shared_ptr<settings::SettingsStore> suite_ = std::make_shared<settings::SettingsStore>();
  test::HttpTestServer server_;
  net::Fetcher fetcher_;
  dispatch::ManualClock clock_;
  lowerthird::test::ManualTimerScheduler timers_{clock_};
  FakeExtension extension_;
  // Two cameras, one solid green and one solid red, so the centre pixel shows which one is
  // feeding.
  std::shared_ptr<media::TestCaptureDeviceProvider> cameras_ = std::make_shared<media::TestCaptureDeviceProvider>(
      std::vector<media::CaptureDevice>{solidCamera("cam-green", "green"), solidCamera("cam-red", "red")});
  std::unique_ptr<library::OverlayLibraryController> library_;
  std::unique_ptr<lowerthird::WeatherService> weather_;
  std::unique_ptr<lowerthird::NowPlayingService> nowPlaying_;
  std::unique_ptr<lowerthird::RSSFeedService> rss_;
  library::OverlayLibraryItem image_;
  library::OverlayLibraryItem video_;
  std::vector<std::unique_ptr<ContentView>> windows_;
};

TEST_F(ContentViewTest, StartUpRunsItsStepsInOrderAndActivatesTheExtensionOnce) {
  seedLibrary();
  // Stored state the start-up steps must act on: full screen is on, a width is set, a stale title
  // is present, and weather is enabled with a ZIP.
  suite_->setBool(Key::isOverlayFullScreen, true);
  suite_->setDouble(Key::overlayWidthFraction, 0.9);
  suite_->setString(Key::lowerThirdVideoTitleText, QStringLiteral("left over"));
  suite_->setBool(Key::weatherEnabled, true);
  suite_->setString(Key::weatherZipCode, QStringLiteral("10001"));

  // What the earlier steps have done when the activation request goes out, and what the later ones have not.
  struct AtActivation {
    bool fullScreenFlag = true;
    std::size_t itemsLoaded = 0;
    bool pasteMonitor = false;
    bool sampling = false;
    QString videoTitle;
    bool attemptStored = false;
    bool weatherRunning = true;
  };
  std::optional<AtActivation> seen;
  ContentView& window = makeWindow();
  // Takes a snapshot of the earlier and later steps' effects at the moment activation is
  // requested.
  extension_.onActivate = [&] {
    seen = AtActivation{suite_->boolean(Key::isOverlayFullScreen),
                        library_->items().size(),
                        library_->isPasteMonitorInstalled(),
                        window.performanceMonitor().isSampling(),
                        stored(Key::lowerThirdVideoTitleText),
                        standard_->boolean(Standard::hasAttemptedInitialActivation),
                        weather_->isRunning()};
  };

  // Built but not on screen: nothing has started.
  EXPECT_EQ(extension_.activations, 0);
  EXPECT_FALSE(window.performanceMonitor().isSampling());
  EXPECT_FALSE(weather_->isRunning());

  window.show();
  ASSERT_EQ(extension_.activations, 1);
  ASSERT_TRUE(seen);
  // The stored full-screen flag was true and has already been cleared by the time of activation.
  EXPECT_FALSE(seen->fullScreenFlag);
  EXPECT_EQ(seen->itemsLoaded, 2u);
  EXPECT_TRUE(seen->pasteMonitor);
  EXPECT_TRUE(seen->sampling);
  // The restored selection is the image, the first item in the list, and selecting an image
  // replaced the stale title with an empty one.
  EXPECT_EQ(seen->videoTitle, QString()) << "the restored image selection empties the video title";
  EXPECT_TRUE(seen->attemptStored) << "stored before the request";
  EXPECT_FALSE(seen->weatherRunning) << "the live-data services come after the activation";
  EXPECT_TRUE(weather_->isRunning());
  EXPECT_EQ(library_->selectedID(), image_.id);
  EXPECT_TRUE(waitUntil([&] { return !window.overlayController().overlayImage().isNull(); }));
  EXPECT_EQ(suite_->doubleValue(Key::overlayWidthFraction), 0.9) << "the stored width is left alone";
  EXPECT_FALSE(window.cameraEngine().isRunning()) << "the camera waits for Start Camera Feed";

  // Shown again, and a second window on the same settings: the steps run again, the request is not repeated.
  window.hide();
  window.show();
  showWindow();
  // Still one activation: the attempt flag in the shared standard store stops a second request,
  // even from a new window.
  EXPECT_EQ(extension_.activations, 1);
}

TEST_F(ContentViewTest, SelectionHandlerAppliesEveryNewSelectionOnlyWhileOnScreen) {
  seedLibrary();
  ContentView& window = makeWindow();
  library_->load();
  // This selection is made before the window is shown, so no title is written yet.
  library_->setSelectedID(video_.id);
  EXPECT_EQ(stored(Key::lowerThirdVideoTitleText), QStringLiteral("<absent>")) << "not on screen yet";

  window.show();
  EXPECT_EQ(stored(Key::lowerThirdVideoTitleText), QStringLiteral("Intro Clip"));
  EXPECT_TRUE(window.isVideoSelected());

  library_->setSelectedID(image_.id);
  // Selecting an image empties the title and loads the image in the background, hence the wait.
  EXPECT_EQ(stored(Key::lowerThirdVideoTitleText), QString());
  EXPECT_TRUE(waitUntil([&] { return !window.overlayController().overlayImage().isNull(); }));

  library_->setSelectedID(std::nullopt);
  // Clearing the selection empties the overlay image at once.
  EXPECT_TRUE(window.overlayController().overlayImage().isNull());

  library_->setSelectedID(video_.id);
  EXPECT_EQ(stored(Key::lowerThirdVideoTitleText), QStringLiteral("Intro Clip"));
  window.hide();
  library_->setSelectedID(image_.id);
  EXPECT_EQ(stored(Key::lowerThirdVideoTitleText), QStringLiteral("Intro Clip")) << "closed windows handle nothing";
}

TEST_F(ContentViewTest, LiveDataHandlersFollowWritesFromOtherWindowsOnlyWhileOnScreen) {
  suite_->setString(Key::weatherZipCode, QStringLiteral("10001"));
  suite_->setString(Key::rssFeedURL, server_.url("/feed.xml").toString());
  ContentView& window = makeWindow();

  // The design window switches the modes on while the main window is not on screen: nothing starts.
  suite_->setBool(Key::weatherEnabled, true);
  suite_->setBool(Key::nowPlayingEnabled, true);
  suite_->setBool(Key::rssFeedEnabled, true);
  // None of the three services start while the window has not been shown.
  EXPECT_FALSE(weather_->isRunning());
  EXPECT_FALSE(nowPlaying_->isRunning());
  EXPECT_FALSE(rss_->isRunning());

  window.show();
  // Showing the window starts every service whose switch is on.
  EXPECT_TRUE(weather_->isRunning());
  EXPECT_TRUE(nowPlaying_->isRunning());
  EXPECT_TRUE(rss_->isRunning());

  suite_->setString(Key::weatherZipCode, QStringLiteral("94103"));
  // A new ZIP reaches the service before setString returns.
  EXPECT_EQ(weather_->cachedZip(), QStringLiteral("94103"));
  const QString otherFeed = server_.url("/other.xml").toString();
  suite_->setString(Key::rssFeedURL, otherFeed);
  EXPECT_EQ(rss_->cachedURLString(), otherFeed);

  // A half-typed ZIP reaches the service too, which goes idle on it.
  suite_->setString(Key::weatherZipCode, QStringLiteral("941"));
  // The three-digit ZIP idles the service; the full one starts it again.
  EXPECT_FALSE(weather_->isRunning());
  suite_->setString(Key::weatherZipCode, QStringLiteral("94103"));
  EXPECT_TRUE(weather_->isRunning());

  suite_->setBool(Key::weatherEnabled, false);
  suite_->setBool(Key::nowPlayingEnabled, false);
  suite_->setBool(Key::rssFeedEnabled, false);
  // Switching each mode off stops its service.
  EXPECT_FALSE(weather_->isRunning());
  EXPECT_FALSE(nowPlaying_->isRunning());
  EXPECT_FALSE(rss_->isRunning());
}

TEST_F(ContentViewTest, LiveDataHandlersIgnoreWritesThatLeaveTheValueEqual) {
  suite_->setBool(Key::weatherEnabled, true);
  suite_->setString(Key::weatherZipCode, QStringLiteral("10001"));
  suite_->setBool(Key::nowPlayingEnabled, true);
  suite_->setBool(Key::rssFeedEnabled, true);
  suite_->setString(Key::rssFeedURL, server_.url("/feed.xml").toString());
  showWindow();

  // Idle the services behind the window's back: from here only a call from a handler starts them again.
  weather_->update(false, QString());
  nowPlaying_->update(false);
  rss_->update(false, QString());

  struct Write {
    const char* name;
    QString key;
    settings::Value value;
  };
  // Each write stores a value equal to the current one under the handlers' reading: a boolean true
  // written as the integer 1 or the double 2.0, or the same string. The services stay idle, which
  // shows that no handler called update.
  const Write equalWrites[] = {
      {"weather switch as a number", Key::weatherEnabled, settings::Value(qint64(1))},
      {"same ZIP", Key::weatherZipCode, settings::Value(QStringLiteral("10001"))},
      {"now-playing switch as a number", Key::nowPlayingEnabled, settings::Value(2.0)},
      {"RSS switch as a number", Key::rssFeedEnabled, settings::Value(qint64(1))},
      {"same feed", Key::rssFeedURL, settings::Value(server_.url("/feed.xml").toString())},
  };
  for (const Write& write : equalWrites) {
    suite_->set(write.key, write.value);
    EXPECT_FALSE(weather_->isRunning()) << write.name;
    EXPECT_FALSE(nowPlaying_->isRunning()) << write.name;
    EXPECT_FALSE(rss_->isRunning()) << write.name;
  }

  // A real change does reach them.
  suite_->setString(Key::weatherZipCode, QStringLiteral("10002"));
  EXPECT_TRUE(weather_->isRunning());
  // The switch is turned off first, because writing true straight onto a stored true would be an
  // equal write and be ignored.
  suite_->setBool(Key::nowPlayingEnabled, false);
  suite_->setBool(Key::nowPlayingEnabled, true);
  EXPECT_TRUE(nowPlaying_->isRunning());
  // The query suffix makes the URL a different string, so it counts as a real change.
  suite_->setString(Key::rssFeedURL, server_.url("/feed.xml?again").toString());
  EXPECT_TRUE(rss_->isRunning());
}

TEST_F(ContentViewTest, EffectHandlerMovesTheImageOutOfTheTopLeftForTheEffectsWithReadoutsThere) {
  ContentView& window = showWindow();
  OverlayController& overlay = window.overlayController();
  for (VideoEffect effect : allVideoEffects) {
    for (OverlayPlacement placement : allOverlayPlacements) {
      suite_->setString(Key::videoEffect, QStringLiteral("laserShow"));  // names no effect: counts as none
      overlay.setPlacement(placement);
      suite_->setString(Key::videoEffect, text(rawValue(effect)));
      // Only an effect that blocks the top-left corner, combined with a top-left placement, moves
      // the image, and it moves to top right. For example, blocking effect plus topLeft gives
      // topRight, while the same effect plus bottomLeft stays bottomLeft.
      const OverlayPlacement expected = blocksTopLeftCorner(effect) && placement == OverlayPlacement::topLeft
                                            ? OverlayPlacement::topRight
                                            : placement;
      const std::string label = std::string(rawValue(effect)) + " from " + std::string(rawValue(placement));
      EXPECT_EQ(overlay.placement(), expected) << label;
      // The placement is also written back to the suite under its raw name.
      EXPECT_EQ(stored(Key::overlayPlacement), text(rawValue(expected))) << label;
    }
  }

  // Moved once, the image stays when the effect changes again.
  overlay.setPlacement(OverlayPlacement::topLeft);
  suite_->setString(Key::videoEffect, QStringLiteral("securityCam"));
  // Going back to no effect does not return the image to top left.
  suite_->setString(Key::videoEffect, QStringLiteral("none"));
  EXPECT_EQ(overlay.placement(), OverlayPlacement::topRight);
}

TEST_F(ContentViewTest, EffectHandlerDoesNotRunForTheStartingEffect) {
  suite_->setString(Key::videoEffect, QStringLiteral("vhs"));
  suite_->setString(Key::overlayPlacement, QStringLiteral("topLeft"));
  ContentView& window = showWindow();
  // The effect stored at start-up does not move the image, even though the placement is top left.
  EXPECT_EQ(window.overlayController().placement(), OverlayPlacement::topLeft);
  // Writing the same effect again is an equal write and changes nothing; switching to another
  // effect does move the image.
  suite_->setString(Key::videoEffect, QStringLiteral("vhs"));
  EXPECT_EQ(window.overlayController().placement(), OverlayPlacement::topLeft);
  suite_->setString(Key::videoEffect, QStringLiteral("cableAccess"));
  EXPECT_EQ(window.overlayController().placement(), OverlayPlacement::topRight);
  EXPECT_EQ(stored(Key::overlayPlacement), QStringLiteral("topRight"));
}

TEST_F(ContentViewTest, EffectBoxTitleNamesTheStoredEffect) {
  ContentView& window = makeWindow();
  // Raw names are matched case-sensitively, so "VHS" and the empty string both fall back to "None
  // Selected".
  const std::pair<const char*, const char*> cases[] = {
      {"none", "Camera Effect: None Selected"},      {"vhs", "Camera Effect: VHS"},
      {"cableAccess", "Camera Effect: Local Cable"}, {"anaglyph3D", "Camera Effect: 3D"},
      {"VHS", "Camera Effect: None Selected"},       {"", "Camera Effect: None Selected"},
  };
  for (const auto& [raw, title] : cases) {
    suite_->setString(Key::videoEffect, QString::fromUtf8(raw));
    EXPECT_EQ(window.effectBox()->title(), QString::fromUtf8(title)) << raw;
  }
}

TEST_F(ContentViewTest, CameraChoiceRestartsARunningFeedWithTheNewCameraAndLeavesAStoppedOneAlone) {
  suite_->setString(Key::selectedCameraUniqueID, QStringLiteral("cam-green"));
  ContentView& window = showWindow();
  CameraEngine& engine = window.cameraEngine();

  // Chosen while stopped: nothing starts.
  suite_->setString(Key::selectedCameraUniqueID, QStringLiteral("cam-red"));
  // The capture queue is drained and events are processed, so any restart the choice might trigger
  // would already have happened before the check.
  engine.waitForCaptureQueue();
  QCoreApplication::processEvents();
  EXPECT_FALSE(engine.isRunning());
  suite_->setString(Key::selectedCameraUniqueID, QStringLiteral("cam-green"));

  window.cameraFeedBar().feedButton()->click();
  // The 20 s limit allows for the camera to start; a green centre shows that frames from cam-green
  // are being published.
  ASSERT_TRUE(waitUntil([&] { return engine.isRunning() && centreIs(0, 255, 0); }, 20s));

  suite_->setString(Key::selectedCameraUniqueID, QStringLiteral("cam-red"));
  // A new choice while running restarts the feed: the centre turns red, the engine stays running
  // and no error is recorded.
  EXPECT_TRUE(waitUntil([&] { return centreIs(0, 0, 255); }, 20s));
  EXPECT_TRUE(engine.isRunning());
  EXPECT_FALSE(engine.lastError());
  engine.stop();
}

TEST_F(ContentViewTest, StartedFeedPublishesFramesIntoTheSharedBufferAndCountsThem) {
  // Over the camera: the lower-third bar, drawn by the compositor from the window's suite.
  suite_->setBool(Key::lowerThirdEnabled, true);
  suite_->setString(Key::lowerThirdText, QStringLiteral("Live"));
  suite_->setString(Key::lowerThirdBarColorHex, QStringLiteral("0000FF"));
  ContentView& window = showWindow();
  window.cameraFeedBar().feedButton()->click();
  ASSERT_TRUE(waitUntil([&] { return centreIs(0, 255, 0); }, 20s));
  const std::optional<FrameState> first = FrameBridge::readState();
  ASSERT_TRUE(first);
  // A rising generation shows that frames keep arriving after the first one.
  ASSERT_TRUE(waitUntil([&] { return FrameBridge::readState()->generation > first->generation; }, 10s));

  // The bottom rows are the bar's colour.
  std::optional<SharedFrameBuffer> buffer = FrameBridge::openSharedBuffer(false);
  ASSERT_TRUE(buffer);
  std::vector<std::uint8_t> pixels(FrameBridge::bufferLength);
  ASSERT_TRUE(waitUntil([&] {
    return buffer->copyFrame(pixels.data(), FrameBridge::bytesPerRow) == SharedFrameBuffer::CopyResult::copied;
  }));
  // Sample point 30 rows above the bottom and 40 pixels in, inside the bar. The bar is 0000FF, so
  // blue must exceed both green and red by more than 60.
  const std::size_t nearBottom = (FrameBridge::height - 30) * FrameBridge::bytesPerRow + 40 * 4;
  const int blue = pixels[nearBottom];
  EXPECT_GT(blue, pixels[nearBottom + 1] + 60);
  EXPECT_GT(blue, pixels[nearBottom + 2] + 60);

  // The engine reports its frames to the window's monitor.
  EXPECT_TRUE(waitUntil([&] { return window.performanceMonitor().fps() > 0; }, 10s));
  window.cameraEngine().stop();
}

TEST_F(ContentViewTest, FloatingImageBoxIsDisabledAndDimmedWhileAVideoIsSelected) {
  seedLibrary();
  ContentView& window = showWindow();
  const auto opacity = [&] {
    // The cast relies on the box's graphics effect being a QGraphicsOpacityEffect.
    return static_cast<QGraphicsOpacityEffect*>(window.floatingImageBox()->graphicsEffect())->opacity();
  };
  EXPECT_TRUE(window.floatingImageBox()->isEnabled());
  EXPECT_EQ(opacity(), 1.0);

  library_->setSelectedID(video_.id);
  EXPECT_FALSE(window.floatingImageBox()->isEnabled());
  // While a video is selected the box is disabled and drawn at 0.4 opacity.
  EXPECT_DOUBLE_EQ(opacity(), 0.4);
  ASSERT_TRUE(window.selectedItem());
  EXPECT_EQ(window.selectedItem()->id, video_.id);

  // An identifier that is no longer in the list counts as no selection.
  library_->setSelectedID(QUuid::createUuid());
  EXPECT_FALSE(window.selectedItem());
  EXPECT_FALSE(window.isVideoSelected());
  EXPECT_TRUE(window.floatingImageBox()->isEnabled());
  EXPECT_EQ(opacity(), 1.0);
}

TEST_F(ContentViewTest, OnboardingSheetShowsUntilDismissedAndReturnsWhenTheKeyIsCleared) {
  int made = 0;
  std::function<void()> dismiss;
  // Counts each sheet built and keeps its done callback so the test can dismiss it later. The
  // label is parented to the window.
  const ContentView::OnboardingSheetFactory factory = [&](QWidget* parent, std::function<void()> done) {
    ++made;
    dismiss = std::move(done);
    return new QLabel(QStringLiteral("Welcome"), parent);
  };

  ContentView& window = makeWindow();
  window.setOnboardingSheet(factory);
  EXPECT_EQ(window.onboardingSheet(), nullptr) << "not before the window is on screen";
  window.show();
  ASSERT_NE(window.onboardingSheet(), nullptr);
  EXPECT_TRUE(window.isOnboardingPresented());
  EXPECT_EQ(made, 1);

  dismiss();
  // Calling done removes the sheet and records it as seen in the standard store.
  EXPECT_EQ(window.onboardingSheet(), nullptr);
  EXPECT_TRUE(standard_->boolean(Standard::hasSeenOnboarding));
  EXPECT_FALSE(window.isOnboardingPresented());

  // Cleared elsewhere while the window is open: the sheet comes back; closing it any way counts as seen.
  standard_->remove(Standard::hasSeenOnboarding);
  // Removing the key while the window is open brings the sheet back at once, which is why made
  // reaches 2.
  ASSERT_NE(window.onboardingSheet(), nullptr);
  // Rejecting the sheet also records it as seen.
  window.onboardingSheet()->reject();
  EXPECT_EQ(window.onboardingSheet(), nullptr);
  EXPECT_TRUE(standard_->boolean(Standard::hasSeenOnboarding));

  // A later window does not show it again.
  ContentView& later = makeWindow();
  later.setOnboardingSheet(factory);
  later.show();
  EXPECT_EQ(later.onboardingSheet(), nullptr);
  // Still 2: the later window built no sheet, because the key was already set.
  EXPECT_EQ(made, 2);
}

TEST_F(ContentViewTest, WindowFollowsTheStoredAppearanceAndKeepsItsMinimumSize) {
  standard_->setBool(Standard::appearanceIsDark, true);
  ContentView& window = showWindow();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Vidlark"));
  // The minimum window size is 820×560, and the sidebar keeps at least 200 pixels.
  EXPECT_EQ(window.minimumSize(), QSize(820, 560));
  EXPECT_EQ(window.sidebarColumn()->minimumWidth(), 200);
  EXPECT_EQ(window.palette().color(QPalette::Window), darkPalette().color(QPalette::Window));
  standard_->setBool(Standard::appearanceIsDark, false);
  // Changing the stored appearance updates the palette of a window that is already showing.
  EXPECT_EQ(window.palette().color(QPalette::Window), lightPalette().color(QPalette::Window));
}

TEST_F(ContentViewTest, RecordAgreesWithTheRendererOnKeysNeverWrittenAndWritesEachKeyInItsStore) {
  ContentView& window = makeWindow();
  ContentViewSettings& s = window.storedSettings();
  const SharedSettings renderer(suite_);
  // Each field of the record must read the same default that the renderer reads from a suite where
  // the key was never written.
  EXPECT_EQ(s.borderColorHex.value(), renderer.overlayBorderColorHex());
  EXPECT_EQ(s.borderEnabled.value(), renderer.overlayBorderEnabled());
  EXPECT_EQ(s.lowerThirdBarColorHex.value(), renderer.lowerThirdBarColorHex());
  EXPECT_EQ(s.lowerThirdTextColorHex.value(), renderer.lowerThirdTextColorHex());
  EXPECT_EQ(s.lowerThirdBarOpacity.value(), renderer.lowerThirdBarOpacity());
  EXPECT_EQ(s.lowerThirdTextAlignmentRaw.value(), text(rawValue(renderer.lowerThirdTextAlignment())));
  EXPECT_EQ(s.lowerThirdScrollSpeed.value(), renderer.lowerThirdScrollSpeed());
  EXPECT_EQ(s.lowerThirdTextShadowEnabled.value(), renderer.lowerThirdTextShadowEnabled());
  EXPECT_EQ(s.lowerThirdGoogleMeetSafeAreaEnabled.value(), renderer.lowerThirdGoogleMeetSafeArea());
  EXPECT_EQ(s.lowerThirdAlwaysScrollEnabled.value(), renderer.lowerThirdAlwaysScroll());
  EXPECT_EQ(s.videoCameraPiPPlacementRaw.value(), text(rawValue(renderer.videoCameraPiPPlacement())));
  EXPECT_EQ(s.videoCameraPiPWidthFraction.value(), renderer.videoCameraPiPWidthFraction());
  EXPECT_EQ(s.videoEffectRaw.value(), text(rawValue(renderer.videoEffect())));
  EXPECT_EQ(s.overlayImageEnabled.value(), renderer.overlayImageEnabled());
  EXPECT_EQ(s.selectedCameraID.value(), renderer.selectedCameraUniqueID());
  // The renderer reads each of these switches as false when unset, and the record must agree on
  // every one.
  for (const QString& key : {Key::lowerThirdEnabled, Key::weatherEnabled, Key::nowPlayingEnabled, Key::rssFeedEnabled,
                             Key::lowerThirdVideoTitleEnabled, Key::videoCameraPiPEnabled, Key::fancyModeEnabled}) {
    EXPECT_FALSE(renderer.plainBoolean(key)) << key.toStdString();
  }
  EXPECT_FALSE(s.lowerThirdEnabled.value() || s.weatherEnabled.value() || s.nowPlayingEnabled.value() ||
               s.rssFeedEnabled.value() || s.videoTitleEnabled.value() || s.videoCameraPiPEnabled.value() ||
               s.fancyModeEnabled.value());
  // The effect preview, a window-only setting, defaults to on.
  EXPECT_TRUE(s.showEffectPreview.value());

  // The window-only keys live in the standard defaults, the rest in the suite.
  s.lowerThirdGoogleMeetSafeAreaEnabled = true;
  s.videoCameraPiPPlacementRaw = QStringLiteral("topLeft");
  s.showEffectPreview = false;
  s.isDarkMode = true;
  // The suite keys are written to the suite.
  EXPECT_TRUE(suite_->boolean(Key::lowerThirdGoogleMeetSafeArea));
  EXPECT_EQ(stored(Key::videoCameraPiPPlacement), QStringLiteral("topLeft"));
  // The window-only keys are written to the standard store, and the suite never gains them.
  EXPECT_FALSE(standard_->boolean(Standard::showEffectPreview));
  EXPECT_TRUE(standard_->boolean(Standard::appearanceIsDark));
  EXPECT_FALSE(suite_->contains(Standard::showEffectPreview));
  EXPECT_FALSE(suite_->contains(Standard::appearanceIsDark));
}

TEST_F(ContentViewTest, WithoutTheSuiteTheSettingsLiveInTheStandardDefaults) {
  // A window with no suite skips the full-screen step, so that key is never written anywhere.
  ContentView& window = makeWindow(SharedSettings(nullptr));
  window.show();
  EXPECT_FALSE(standard_->contains(Key::isOverlayFullScreen)) << "the first step needs the suite";

  standard_->setString(Key::weatherZipCode, QStringLiteral("10001"));
  standard_->setBool(Key::weatherEnabled, true);
  // The handlers read the standard store instead, so a weather switch written there starts the
  // service.
  EXPECT_TRUE(weather_->isRunning());
  window.storedSettings().videoEffectRaw = QStringLiteral("noir");
  // Record writes also go to the standard store when there is no suite.
  EXPECT_EQ(standard_->string(Key::videoEffect), QStringLiteral("noir"));
}

TEST_F(ContentViewTest, PresetsStartFromTheStoredList) {
  SharedSettings(suite_).setLowerThirdPresets({QStringLiteral("Welcome"), QStringLiteral("Q&A")});
  ContentView& window = makeWindow();
  // Presets stored before the window is built already appear in its view state after construction,
  // without the window being shown.
  EXPECT_EQ(window.viewState().lowerThirdPresets, (QStringList{QStringLiteral("Welcome"), QStringLiteral("Q&A")}));
}

}  // namespace
}  // namespace vidlark::mainwindow
