#pragma once

#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QUuid>

#include <functional>
#include <memory>
#include <vector>

#include "library/OverlayLibraryController.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/ContentView.h"
#include "mainwindow/ExtensionActivation.h"
#include "platform/dispatch/Clock.h"
#include "platform/media/CameraAuthorization.h"
#include "platform/net/Fetcher.h"
#include "platform/settings/SettingsStore.h"
#include "testing/media/TestCaptureDeviceProvider.h"
#include "tests/lowerthird/ManualTimerScheduler.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace vidlark::mainwindow::test {

// Reports that no approval is pending and ignores both actions, so the window sees an extension
// with nothing left to do.
class QuietExtension final : public ExtensionActivation {
 public:
  bool isAwaitingApproval() const override { return false; }
  void activate() override {}
  void openSystemSettings() override {}
};

// Status is authorized every time, and requestAccess calls the callback synchronously, before it
// returns.
class AllowedCamera final : public media::CameraAuthorization {
 public:
  media::CameraAuthorizationStatus status() override { return media::CameraAuthorizationStatus::authorized; }
  void requestAccess(std::function<void()> answered) override { answered(); }
};

// A main window over in-memory settings, a library in a temporary folder and live-data services that never reach
// the network or a bus.
class MainWindowTest : public vidlark::test::TempDirTest {
 protected:
  // The services keep references to fetcher_ and timers_. Those members are declared earlier, so
  // they already exist when this body runs.
  MainWindowTest() {
    library::OverlayLibraryController::Options options;
    options.libraryDirectory = QString::fromStdString((tempPath() / "Library").string());
    // Titles set by the library go into the suite store. Each SharedSettings wrapper is made over
    // the same suite_ pointer.
    options.setVideoTitle = [settings = SharedSettings(suite_)](const QString& title) {
      settings.setLowerThirdVideoTitleText(title);
    };
    library_ = std::make_unique<library::OverlayLibraryController>(options);
    // Both weather endpoints are the test server's root URL, so any weather request goes only to
    // that local server.
    weather_ = std::make_unique<lowerthird::WeatherService>(
        SharedSettings(suite_), fetcher_, timers_, lowerthird::WeatherEndpoints{server_.url(""), server_.url("")});
    nowPlaying_ = std::make_unique<lowerthird::NowPlayingService>(
        SharedSettings(suite_), QDBusConnection(QStringLiteral("vidlark-test-no-bus")), timers_);
    rss_ = std::make_unique<lowerthird::RSSFeedService>(SharedSettings(suite_), fetcher_, timers_);
  }

  // Each call gives the new window its own camera dependencies: a test device provider and an
  // authorized camera. The window is owned by windows_, so the returned reference stays valid
  // until the fixture is destroyed; growing the vector moves only the pointers.
  ContentView& makeWindow() {
    CameraEngine::Dependencies engine;
    engine.devices = std::make_shared<media::TestCaptureDeviceProvider>();
    engine.authorization = std::make_shared<AllowedCamera>();
    windows_.push_back(
        std::make_unique<ContentView>(ContentView::Services{*library_, extension_, *weather_, *nowPlaying_, *rss_, {}},
                                      standard_, SharedSettings(suite_), std::move(engine)));
    return *windows_.back();
  }

  // A picture written into the library folder under `name`.
  void writePicture(const QString& name, QSize size, QColor color) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    QDir().mkpath(library_->store().directory());
    ASSERT_TRUE(picture.save(library_->store().directory() + QLatin1Char('/') + name));
  }

  // A new UUID is made on each call, so two items with the same name stay distinct. The file name
  // is name plus ".mp4", and the last two fields are value-initialised.
  library::OverlayLibraryItem videoItem(const QString& name, std::optional<QString> poster = std::nullopt) {
    return library::OverlayLibraryItem{QUuid::createUuid(),
                                       name + QStringLiteral(".mp4"),
                                       name,
                                       library::OverlayLibraryItemKind::video,
                                       std::move(poster),
                                       {},
                                       {}};
  }

  // Window preferences such as the stored frame are read through StandardDefaultsKey in standard_,
  // while the effect and lower-third keys live in suite_.
  std::shared_ptr<settings::SettingsStore> standard_ = std::make_shared<settings::SettingsStore>();
  std::shared_ptr<settings::SettingsStore> suite_ = std::make_shared<settings::SettingsStore>();
  vidlark::test::HttpTestServer server_;
  net::Fetcher fetcher_;
  dispatch::ManualClock clock_;
  // It takes clock_, which is declared above it and so is built first.
  lowerthird::test::ManualTimerScheduler timers_{clock_};
  QuietExtension extension_;
  std::unique_ptr<library::OverlayLibraryController> library_;
  std::unique_ptr<lowerthird::WeatherService> weather_;
  std::unique_ptr<lowerthird::NowPlayingService> nowPlaying_;
  std::unique_ptr<lowerthird::RSSFeedService> rss_;
  // Declared last, so the windows are destroyed first, before the services, library and stores
  // they refer to.
  std::vector<std::unique_ptr<ContentView>> windows_;
};

}  // namespace vidlark::mainwindow::test
