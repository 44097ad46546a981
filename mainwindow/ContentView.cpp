#include "mainwindow/ContentView.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <atomic>

#include "library/OverlayLibraryController.h"
#include "mainwindow/ApprovalBanner.h"
#include "mainwindow/CameraFeedBar.h"
#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/MainWindowTexts.h"
#include "pipeline/OverlayController.h"
#include "pipeline/PerformanceMonitor.h"
#include "pipeline/SharedSettingsKey.h"
#include "pipeline/VideoLoader.h"
#include "pipeline/VideoPlaybackService.h"
#include "platform/settings/SettingsStore.h"

namespace vidlark::mainwindow {
namespace {

const QString kHasAttemptedInitialActivation = QStringLiteral("hasAttemptedInitialActivation");

// Stands in while the program has no frame compositor: takes the buffer and drops the frames, so the feed can be
// started and stopped but nothing reaches the virtual camera yet.
class DiscardingFrameSink final : public CameraFrameSink {
 public:
  bool hasFrameBuffer() const override { return hasBuffer_; }
  void setFrameBuffer(SharedFrameBuffer) override { hasBuffer_ = true; }
  void setVideoSource(std::weak_ptr<VideoFrameSource>) override {}
  void setFramePublishedHandler(std::function<void()>) override {}
  void submit(media::VideoFrame) override {}
  std::uint64_t generation() const override { return 0; }

 private:
  std::atomic<bool> hasBuffer_{false};
};

}  // namespace

// The library's selection hand-off loads videos into the window's player.
class ContentView::PlaybackLoader final : public VideoLoader {
 public:
  explicit PlaybackLoader(VideoPlaybackService& player) : player_(player) {}
  void load(const QUrl& fileURL) override { player_.load(fileURL); }
  void unload() override { player_.unload(); }

 private:
  VideoPlaybackService& player_;
};

ContentView::ContentView(library::OverlayLibraryController& library, ExtensionActivation& extension,
                         std::shared_ptr<settings::SettingsStore> standard, SharedSettings suite,
                         CameraEngine::Dependencies engine, QWidget* parent)
    : QMainWindow(parent),
      library_(library),
      extension_(extension),
      standard_(std::move(standard)),
      suite_(std::move(suite)),
      overlayController_(std::make_unique<OverlayController>(SharedSettings::containerURL(), suite_)),
      performanceMonitor_(std::make_unique<PerformanceMonitor>()),
      videoPlayback_(std::make_shared<VideoPlaybackService>(suite_)),
      videoLoader_(std::make_unique<PlaybackLoader>(*videoPlayback_)) {
  if (!engine.frames) {
    engine.frames = std::make_shared<DiscardingFrameSink>();
  }
  if (!engine.selectedCameraUniqueID) {
    engine.selectedCameraUniqueID = [settings = suite_] { return settings.selectedCameraUniqueID().toStdString(); };
  }
  cameraEngine_ = std::make_unique<CameraEngine>(std::move(engine));

  setWindowTitle(MainWindowTexts::windowTitle());
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  auto* central = new QWidget(this);
  auto* detail = new QVBoxLayout(central);
  detail->setContentsMargins(0, 0, 0, 0);
  detail->setSpacing(0);

  // The controls scroll; the feed bar stays below them.
  auto* scroll = new QScrollArea(central);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* controls = new QWidget(scroll);
  auto* column = new QVBoxLayout(controls);
  column->setSpacing(16);
  banner_ = new ApprovalBanner(extension_, controls);
  column->addWidget(banner_);
  column->addStretch(1);
  scroll->setWidget(controls);
  detail->addWidget(scroll, 1);

  feedBar_ = new CameraFeedBar(*cameraEngine_, *performanceMonitor_, central);
  detail->addWidget(feedBar_);
  setCentralWidget(central);

  connect(&library_, &library::OverlayLibraryController::selectedIDChanged, this, &ContentView::selectionChanged);
  if (suite_.suite()) {
    connect(suite_.suite().get(), &settings::SettingsStore::changed, this, [this](const QString& key) {
      if (key == SharedSettingsKey::selectedCameraUniqueID) {
        cameraSelectionChanged();
      }
    });
  }
}

ContentView::~ContentView() {
  // The sections watch the services; they go first, while the services still exist.
  delete takeCentralWidget();
}

bool ContentView::hasAttemptedInitialActivation() const {
  return standard_ && standard_->boolean(kHasAttemptedInitialActivation);
}

void ContentView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Coming back from being minimised is not coming on screen anew.
  if (!event->spontaneous()) {
    handleAppear();
  }
}

void ContentView::handleAppear() {
  // The floating image starts not blown up; the shared flag must agree.
  if (suite_.suite()) {
    suite_.suite()->setBool(SharedSettingsKey::isOverlayFullScreen, false);
  }
  library_.load();
  library_.installPasteMonitor();
  performanceMonitor_->start();
  cameraEngine_->setPerformanceMonitor(performanceMonitor_.get());
  cameraEngine_->setVideoPlayback(videoPlayback_);
  library_.applySelection(*overlayController_, *videoLoader_);
  // Stored first, so a failed or interrupted request is not repeated at every launch.
  if (standard_ && !standard_->boolean(kHasAttemptedInitialActivation)) {
    standard_->setBool(kHasAttemptedInitialActivation, true);
    extension_.activate();
  }
}

void ContentView::selectionChanged() {
  library_.applySelection(*overlayController_, *videoLoader_);
}

void ContentView::cameraSelectionChanged() {
  cameraEngine_->restartIfRunning();
}

}  // namespace vidlark::mainwindow
