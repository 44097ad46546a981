/*
 * Builds the main window and ties its stored settings and the library's selection to the services
 * it owns. The constructor fills in any camera-engine dependencies the caller left empty, builds a
 * splitter holding the sidebar, a scrolling controls column and the feed bar, hosts each section
 * in its box through setSection, connects the change handlers and places the window from its
 * stored frame. Handlers that reach services are gated on onScreen_, which handleAppear sets only
 * after its start-up steps and hideEvent clears. The layout refreshes (effect title,
 * selection-dependent boxes) run ungated. Moves and resizes store the window's frame and keep the
 * onboarding sheet centred on it.
 */
#include "mainwindow/ContentView.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include "camera/PerformanceMonitor.h"
#include "compositor/FrameCompositor.h"
#include "effects/VideoEffect.h"
#include "library/LibrarySidebarState.h"
#include "library/OverlayLibraryController.h"
#include "library/SidebarColumn.h"
#include "lowerthird/LowerThirdGroup.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/ApprovalBanner.h"
#include "mainwindow/CameraFeedBar.h"
#include "mainwindow/ColorScheme.h"
#include "mainwindow/EffectPicker.h"
#include "mainwindow/ExtensionActivation.h"
#include "mainwindow/FloatingImageControls.h"
#include "mainwindow/LibrarySelection.h"
#include "mainwindow/LivePreviewView.h"
#include "mainwindow/MainWindowTexts.h"
#include "mainwindow/PreviewEffectImitation.h"
#include "mainwindow/VideoPanel.h"
#include "mainwindow/WindowPlacement.h"
#include "overlay/OverlayController.h"
#include "platform/settings/SettingsStore.h"
#include "playback/VideoLoader.h"
#include "playback/VideoPlaybackService.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark::mainwindow {
namespace {

// Opacity of the floating-image box while a video is selected; otherwise 1.0.
constexpr double kDisabledBoxOpacity = 0.4;

// The available area of the screen that holds most of `client`, or of the primary screen.
QRect availableAreaFor(const QRect& client) {
  // The centre of a frame stored on a screen no longer attached, or of the empty QRect passed when
  // nothing is stored, may lie on no screen; the primary screen is then used.
  QScreen* screen = QGuiApplication::screenAt(client.center());
  if (!screen) {
    screen = QGuiApplication::primaryScreen();
  }
  // With no screen at all the area is empty, and placeOnScreen falls back to a plain resize.
  return screen ? screen->availableGeometry() : QRect();
}

// Giving every box a layout here lets setSection call box->layout()->addWidget without a null
// check.
QGroupBox* makeBox(const QString& title, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  new QVBoxLayout(box);
  // Empty until its section is hosted.
  box->hide();
  return box;
}

}  // namespace

// The library's selection hand-off loads videos into the window's player.
class ContentView::PlaybackLoader final : public VideoLoader {
 public:
  // Holds only a reference; videoPlayback_ is declared before videoLoader_, so the player is built
  // before the loader and destroyed after it.
  explicit PlaybackLoader(VideoPlaybackService& player) : player_(player) {}
  void load(const QUrl& fileURL) override { player_.load(fileURL); }
  void unload() override { player_.unload(); }

 private:
  VideoPlaybackService& player_;
};

// Members initialise in declaration order, so settings_ and the objects after it read standard_
// and suite_ once they hold the moved-in values, not the moved-from parameters.
ContentView::ContentView(Services services, std::shared_ptr<settings::SettingsStore> standard, SharedSettings suite,
                         CameraEngine::Dependencies engine, QWidget* parent)
    : QMainWindow(parent),
      services_(std::move(services)),
      standard_(std::move(standard)),
      suite_(std::move(suite)),
      settings_(standard_, suite_.suite()),
      sidebarState_(std::make_unique<library::LibrarySidebarState>(suite_)),
      overlayController_(std::make_unique<OverlayController>(SharedSettings::containerURL(), suite_)),
      performanceMonitor_(std::make_unique<PerformanceMonitor>()),
      videoPlayback_(std::make_shared<VideoPlaybackService>(suite_)),
      videoLoader_(std::make_unique<PlaybackLoader>(*videoPlayback_)) {
  // Seeded once from the shared settings; the lower-third group's record is bound to this copy.
  state_.lowerThirdPresets = suite_.lowerThirdPresets();

  // A frames source supplied by the caller is kept; only when it is absent is a compositor over
  // the shared suite built.
  if (!engine.frames) {
    FrameCompositor::Options compositor;
    compositor.suite = suite_.suite();
    engine.frames = std::make_shared<FrameCompositor>(std::move(compositor));
  }
  if (!engine.selectedCameraUniqueID) {
    // The lambda holds its own copy of the settings and reads the selection on each call, so a
    // later camera change reaches the engine without rebuilding it.
    engine.selectedCameraUniqueID = [settings = suite_] { return settings.selectedCameraUniqueID().toStdString(); };
  }
  // Built after its defaults are filled in, and before buildLayout, because the feed bar takes
  // *cameraEngine_.
  cameraEngine_ = std::make_unique<CameraEngine>(std::move(engine));

  setWindowTitle(MainWindowTexts::windowTitle());
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Applied before any child exists, and re-applied on each dark-mode change with no onScreen_
  // gate.
  applyColorScheme(*this, settings_.isDarkMode);
  connect(&settings_.isDarkMode.notifier(), &settings::BoundSettingNotifier::changed, this,
          [this] { applyColorScheme(*this, settings_.isDarkMode); });

  // Order matters: the layout creates the boxes that the handlers' refreshes touch, and placement
  // comes last so the minimum size it fits against is already set.
  buildLayout();
  connectHandlers();
  placeOnScreen();
}

ContentView::~ContentView() {
  // The sections watch the services; they go first, while the services still exist.
  onScreen_ = false;
  // takeCentralWidget detaches the splitter so it is deleted here, while the members still live;
  // otherwise QMainWindow's destructor would delete it only after the members were gone.
  delete takeCentralWidget();
}

void ContentView::buildLayout() {
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);

  // The library's column sets its own width (at least 200, ideally 240 points).
  sidebar_ = new library::SidebarColumn(services_.libraryController, *sidebarState_, splitter_);
  splitter_->addWidget(sidebar_);

  auto* detail = new QWidget(splitter_);
  auto* detailLayout = new QVBoxLayout(detail);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  detailLayout->setSpacing(0);

  // The controls scroll; the feed bar stays below them.
  auto* scroll = new QScrollArea(detail);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* controls = new QWidget(scroll);
  auto* column = new QVBoxLayout(controls);
  column->setSpacing(16);
  column->setContentsMargins(16, 16, 16, 16);

  banner_ = new ApprovalBanner(services_.extensionManager, controls);
  column->addWidget(banner_);

  // No title and a grid layout: the live preview and the video panel share cell (0,0) and stack,
  // and the box stays hidden until one of them is hosted.
  previewBox_ = new QGroupBox(controls);
  previewLayout_ = new QGridLayout(previewBox_);
  previewBox_->hide();
  column->addWidget(previewBox_);

  effectBox_ = makeBox(effectBoxTitle(), controls);
  column->addWidget(effectBox_);
  floatingImageBox_ = makeBox(MainWindowTexts::floatingImage(), controls);
  // refreshSelectionDependents casts graphicsEffect() back to this opacity effect, so the box's
  // effect must not be replaced.
  floatingImageBox_->setGraphicsEffect(new QGraphicsOpacityEffect(floatingImageBox_));
  column->addWidget(floatingImageBox_);
  lowerThirdBox_ = makeBox(MainWindowTexts::lowerThirdBar(), controls);
  column->addWidget(lowerThirdBox_);
  column->addStretch(1);
  scroll->setWidget(controls);
  detailLayout->addWidget(scroll, 1);

  feedBar_ = new CameraFeedBar(*cameraEngine_, *performanceMonitor_, &services_.extensionManager, detail);
  detailLayout->addWidget(feedBar_);

  splitter_->addWidget(detail);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  // Opens with the sidebar at 240 and the rest at 820 − 240 = 580; with stretch factors 0 and 1,
  // extra width goes to the detail column only.
  splitter_->setSizes({kSidebarIdealWidth, kMinimumWidth - kSidebarIdealWidth});
  setCentralWidget(splitter_);

  // Sections are hosted once their boxes exist; the two refreshes then set the effect title and
  // the video-dependent state for the current selection.
  buildSections();
  refreshEffectBox();
  refreshSelectionDependents();
  // The controls are never narrower than they can be shown (the sidebar's column gives way instead), so no
  // horizontal scroll bar cuts into them.
  detail->setMinimumWidth(controls->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width());
}

void ContentView::buildSections() {
  livePreview_ = new LivePreviewView(
      settings_, *overlayController_, services_.libraryController,
      LiveDataServices{services_.weatherService, services_.nowPlayingService, services_.rssFeedService},
      makePreviewEffectImitation(), makePreviewBarPainter());
  setSection(Section::livePreview, livePreview_);
  // Either hosting order leaves the video panel above the live preview, since both setSection
  // cases raise the panel.
  videoPanelView_ = new VideoPanel(settings_, state_, *videoPlayback_, services_.libraryController);
  setSection(Section::videoPanel, videoPanelView_);
  effectPicker_ = new EffectPicker(settings_);
  setSection(Section::effectPicker, effectPicker_);
  floatingImageControls_ =
      new FloatingImageControls(settings_, state_, *overlayController_, services_.libraryController);
  setSection(Section::floatingImageControls, floatingImageControls_);
  // The lower-third group's design action opens the "lowerThirdDesign" window through
  // Services::openWindow, which may be empty.
  setSection(Section::lowerThirdControls,
             new lowerthird::LowerThirdGroup(
                 lowerthird::LowerThirdGroupRecord{
                     settings_.lowerThirdEnabled, settings_.lowerThirdText, settings_.lowerThirdBarColorHex,
                     settings_.lowerThirdTextColorHex, settings_.lowerThirdBarOpacity,
                     settings_.lowerThirdTextAlignmentRaw, settings_.weatherEnabled, settings_.nowPlayingEnabled,
                     settings_.rssFeedEnabled, state_.showQuickColors, state_.showQuickTextColors,
                     state_.showManagePresets, state_.lowerThirdTextFieldFocused, state_.lowerThirdPresets},
                 suite_, [this] { openWindow(QStringLiteral("lowerThirdDesign")); }));
}

void ContentView::connectHandlers() {
  library::OverlayLibraryController& library = services_.libraryController;
  using settings::BoundSettingNotifier;
  // Wraps a handler so that onScreen_ is checked each time the signal fires, not when the
  // connection is made.
  const auto onChange = [this](const auto& setting, void (ContentView::*handler)()) {
    connect(&setting.notifier(), &BoundSettingNotifier::changed, this, [this, handler] {
      if (onScreen_) {
        (this->*handler)();
      }
    });
  };

  // selectedIDChanged has two connections: this gated hand-off, and the ungated
  // refreshSelectionDependents below; both run on each change, in connection order.
  connect(&library, &library::OverlayLibraryController::selectedIDChanged, this, [this] {
    if (onScreen_) {
      selectionChanged();
    }
  });
  onChange(settings_.selectedCameraID, &ContentView::cameraSelectionChanged);
  onChange(settings_.weatherEnabled, &ContentView::updateWeatherService);
  onChange(settings_.weatherZipCode, &ContentView::updateWeatherService);
  onChange(settings_.nowPlayingEnabled, &ContentView::updateNowPlayingService);
  onChange(settings_.rssFeedEnabled, &ContentView::updateRSSFeedService);
  onChange(settings_.rssFeedURL, &ContentView::updateRSSFeedService);
  onChange(settings_.videoEffectRaw, &ContentView::effectChanged);

  // What the layout shows of the record follows it whether or not the window is on screen.
  connect(&settings_.videoEffectRaw.notifier(), &BoundSettingNotifier::changed, this, &ContentView::refreshEffectBox);
  connect(&library, &library::OverlayLibraryController::selectedIDChanged, this,
          &ContentView::refreshSelectionDependents);
  connect(&library, &library::OverlayLibraryController::itemsChanged, this, &ContentView::refreshSelectionDependents);
  // refreshOnboardingSheet does its own onScreen_ check, so it is connected ungated.
  connect(&settings_.hasSeenOnboarding.notifier(), &BoundSettingNotifier::changed, this,
          &ContentView::refreshOnboardingSheet);
}

void ContentView::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Coming back from being minimised is not coming on screen anew.
  if (!event->spontaneous()) {
    handleAppear();
  }
}

void ContentView::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!event->spontaneous()) {
    onScreen_ = false;
    if (sheet_) {
      // Closing the window is not an answer to the sheet.
      sheet_->disconnect(this);
      sheet_->deleteLater();
      sheet_ = nullptr;
    }
  }
}

void ContentView::placeOnScreen() {
  // An absent key is parsed as an empty string.
  const std::optional<QRect> stored =
      WindowPlacement::fromStoredText(standard_->string(StandardDefaultsKey::mainWindowFrame).value_or(QString()));
  const QRect available = availableAreaFor(stored.value_or(QRect()));
  // An empty area means no screen was found; the window then just takes its initial size.
  if (available.isEmpty()) {
    resize(kInitialWidth, kInitialHeight);
    return;
  }
  // Both fits use an estimated frame; followPlacement fits again once the window manager reports
  // the real one.
  setGeometry(stored ? WindowPlacement::fitted(*stored, minimumSize(), available, WindowPlacement::kEstimatedFrame)
                     : WindowPlacement::centred(QSize(kInitialWidth, kInitialHeight), minimumSize(), available,
                                                WindowPlacement::kEstimatedFrame));
}

void ContentView::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  followPlacement();
}

void ContentView::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  followPlacement();
}

void ContentView::followPlacement() {
  // Placement set in the constructor, before the first show, is therefore never written back to
  // the store.
  if (!isVisible()) {
    return;
  }
  const QRect client = geometry();
  const QRect outer = frameGeometry();
  // Margins are the frame's extent on each side; e.g. client at (100,130) inside an outer frame at
  // (95,100) gives left 5 and top 30.
  const QMargins frame(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                       outer.bottom() - client.bottom());
  // The margins are null until the window manager has framed the window, so this refit happens at
  // most once, on the first framed event.
  if (!fittedToFrame_ && !frame.isNull()) {
    // The window manager has framed the window: the frame, not an estimate of it, must fit now.
    fittedToFrame_ = true;
    const QRect fitted = WindowPlacement::fitted(client, minimumSize(), availableAreaFor(client), frame);
    // setGeometry raises new move and resize events that re-enter here; fittedToFrame_ is already
    // true, so that pass goes on to store the frame. A maximised or full-screen window is never
    // refitted later.
    if (fitted != client && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
      setGeometry(fitted);
      return;
    }
  }
  // Only a normal-state frame is stored, so the window reopens at its unmaximised place.
  if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
    const QString text = WindowPlacement::storedText(client);
    // Writes only when the text differs, so repeated events at the same geometry leave the store
    // untouched.
    if (standard_->string(StandardDefaultsKey::mainWindowFrame) != text) {
      standard_->setString(StandardDefaultsKey::mainWindowFrame, text);
    }
  }
  centreSheet();
}

void ContentView::centreSheet() {
  if (!sheet_ || !sheet_->isVisible()) {
    return;
  }
  const QRect sheet = sheet_->frameGeometry();
  // Centres the sheet's frame on the window's frame: a window centre of (600,400) and a 400×300
  // sheet give (400,250).
  sheet_->move(frameGeometry().center() - QPoint(sheet.width() / 2, sheet.height() / 2));
}

void ContentView::handleAppear() {
  library::OverlayLibraryController& library = services_.libraryController;
  // The floating image starts not blown up; the shared flag must agree. The stored width stays as it is.
  if (suite_.suite()) {
    suite_.suite()->setBool(SharedSettingsKey::isOverlayFullScreen, false);
  }
  // The library loads before applySelection so the restored selection is the one handed on; the
  // monitor starts before the engine is given it.
  library.load();
  library.installPasteMonitor();
  performanceMonitor_->start();
  cameraEngine_->setPerformanceMonitor(performanceMonitor_.get());
  cameraEngine_->setVideoPlayback(videoPlayback_);
  // Applied directly, because the gated selection handler does not act until onScreen_ is set
  // below.
  library.applySelection(*overlayController_, *videoLoader_);
  // Stored first, so a failed or interrupted request is not repeated at every launch.
  if (!settings_.hasAttemptedInitialActivation) {
    settings_.hasAttemptedInitialActivation = true;
    services_.extensionManager.activate();
  }
  // The live-data services get the current values here for the same reason: their handlers are
  // still gated.
  services_.weatherService.update(settings_.weatherEnabled, settings_.weatherZipCode);
  services_.nowPlayingService.update(settings_.nowPlayingEnabled);
  services_.rssFeedService.update(settings_.rssFeedEnabled, settings_.rssFeedURL);
  // What the steps themselves changed (the selection the load restored) is start-up, not a change to handle.
  onScreen_ = true;
  // Runs only after onScreen_ is set, since refreshOnboardingSheet presents nothing while off
  // screen.
  refreshOnboardingSheet();
}

void ContentView::selectionChanged() {
  services_.libraryController.applySelection(*overlayController_, *videoLoader_);
}

void ContentView::cameraSelectionChanged() {
  cameraEngine_->restartIfRunning();
}

void ContentView::updateWeatherService() {
  services_.weatherService.update(settings_.weatherEnabled, settings_.weatherZipCode);
}

void ContentView::updateNowPlayingService() {
  services_.nowPlayingService.update(settings_.nowPlayingEnabled);
}

void ContentView::updateRSSFeedService() {
  services_.rssFeedService.update(settings_.rssFeedEnabled, settings_.rssFeedURL);
}

void ContentView::effectChanged() {
  // An unrecognised raw value counts as no effect.
  const VideoEffect effect = videoEffectFromRawValue(settings_.videoEffectRaw.value()).value_or(VideoEffect::none);
  // The effect's readouts would cover the image; it never moves back on its own.
  if (blocksTopLeftCorner(effect) && overlayController_->placement() == OverlayPlacement::topLeft) {
    // The placement only ever moves from topLeft to topRight here; any other placement is left as
    // it is.
    overlayController_->setPlacement(OverlayPlacement::topRight);
  }
}

void ContentView::openWindow(const QString& windowID) const {
  // Does nothing when no callback was supplied.
  if (services_.openWindow) {
    services_.openWindow(windowID);
  }
}

std::optional<library::OverlayLibraryItem> ContentView::selectedItem() const {
  return selectedLibraryItem(services_.libraryController);
}

bool ContentView::isVideoSelected() const {
  return mainwindow::isVideoSelected(services_.libraryController);
}

QString ContentView::effectBoxTitle() const {
  const std::optional<VideoEffect> effect = videoEffectFromRawValue(settings_.videoEffectRaw.value());
  // A missing, unrecognised or none effect gives the "None Selected" text; the display name is
  // converted from UTF-8 using its size, so it needs no terminator.
  return MainWindowTexts::cameraEffectTitle(
      effect && *effect != VideoEffect::none
          ? QString::fromUtf8(displayName(*effect).data(), static_cast<qsizetype>(displayName(*effect).size()))
          : MainWindowTexts::noneSelected());
}

void ContentView::refreshEffectBox() {
  effectBox_->setTitle(effectBoxTitle());
}

void ContentView::refreshSelectionDependents() {
  const bool video = isVideoSelected();
  floatingImageBox_->setEnabled(!video);
  static_cast<QGraphicsOpacityEffect*>(floatingImageBox_->graphicsEffect())
      ->setOpacity(video ? kDisabledBoxOpacity : 1.0);
  // Null until the videoPanel section is hosted; that setSection case calls this method again.
  if (videoPanel_) {
    videoPanel_->setVisible(video);
  }
}

void ContentView::setSection(Section section, QWidget* content) {
  QGroupBox* box = nullptr;
  // The preview and the video panel share the preview box's grid cell; each of the other three
  // sections goes into its own box's vertical layout.
  switch (section) {
    case Section::livePreview:
      content->setParent(previewBox_);
      previewLayout_->addWidget(content, 0, 0);
      // The video panel, when there is one, stays on top of the preview.
      if (videoPanel_) {
        videoPanel_->raise();
      }
      previewBox_->show();
      return;
    case Section::videoPanel:
      content->setParent(previewBox_);
      previewLayout_->addWidget(content, 0, 0);
      videoPanel_ = content;
      videoPanel_->raise();
      previewBox_->show();
      refreshSelectionDependents();
      return;
    case Section::effectPicker:
      box = effectBox_;
      break;
    case Section::floatingImageControls:
      box = floatingImageBox_;
      break;
    case Section::lowerThirdControls:
      box = lowerThirdBox_;
      break;
  }
  // Each of the three enumerators that reach here sets box above.
  box->layout()->addWidget(content);
  box->show();
}

void ContentView::setOnboardingSheet(OnboardingSheetFactory factory) {
  // A sheet already open keeps its old content, since the refresh returns early while sheet_ is
  // set.
  onboardingFactory_ = std::move(factory);
  refreshOnboardingSheet();
}

void ContentView::refreshOnboardingSheet() {
  if (isOnboardingPresented()) {
    // One sheet at a time, and none while off screen or before a factory is given; handleAppear
    // and setOnboardingSheet each retry.
    if (sheet_ || !onScreen_ || !onboardingFactory_) {
      return;
    }
    auto* sheet = new QDialog(this, Qt::Sheet);
    // Window-modal, so it blocks only this window and not the application's others.
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dismiss callback may outlive the sheet; the QPointer turns null once the sheet is
    // deleted, so a late call does nothing.
    QPointer<QDialog> guard(sheet);
    layout->addWidget(onboardingFactory_(sheet, [guard] {
      if (guard) {
        guard->accept();
      }
    }));
    // Any way the sheet goes (its button, Escape, the close box) counts as seen.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
      sheet_ = nullptr;
      sheet->deleteLater();
      // Storing the setting fires refreshOnboardingSheet again; with sheet_ already null and
      // nothing left to present, that call does nothing.
      setOnboardingPresented(false);
    });
    sheet_ = sheet;
    // open() shows the sheet and returns at once; the rest of the work happens in the finished
    // handler.
    sheet->open();
    // Placed against the window where it stands now; followPlacement() keeps it there as the window manager (or
    // the user) moves the window.
    centreSheet();
  } else if (sheet_) {
    // Reached when the setting becomes true while the sheet is shown: accept emits finished, whose
    // handler clears sheet_ and deletes the sheet.
    sheet_->accept();
  }
}

}  // namespace vidlark::mainwindow
