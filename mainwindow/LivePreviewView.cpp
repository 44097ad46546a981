/*
 * Shows the live preview as a widget that keeps a snapshot of every drawing input in inputs_,
 * taken by readInputs, and hands it to the painter on each paint. Every settings notifier and
 * every controller, library and service signal it listens to runs refresh. Refresh takes a new
 * snapshot, then updates the corner buttons' look, their positions, the repaint timer and the
 * picture, in that order. The timer runs only while the widget is visible and something animates.
 * Clicking a corner button reaches the overlay controller, whose placement signal comes back as a
 * refresh.
 */
#include "mainwindow/LivePreviewView.h"

#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShowEvent>

#include <cmath>

#include "bar/LowerThirdBar.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/WeatherService.h"
#include "mainwindow/ContentViewSettings.h"
#include "mainwindow/LibrarySelection.h"
#include "mainwindow/PlacementGlyph.h"
#include "mainwindow/PreviewBarText.h"
#include "overlay/OverlayController.h"

namespace vidlark::mainwindow {

QImage posterFromThumbnail(const library::OverlayLibraryController::Thumbnail& thumbnail) {
  // A placeholder, a thumbnail still loading and an image without area all give a null image,
  // which makes the painter fall back to the mock picture.
  if (thumbnail.isPlaceholder || thumbnail.isLoading || thumbnail.image.isNull() || thumbnail.image.width() <= 0 ||
      thumbnail.image.height() <= 0) {
    return {};
  }
  return thumbnail.image;
}

// An empty clock falls back to the lower-third bar's system clock, so clock_ is callable in every
// paint.
LivePreviewView::LivePreviewView(ContentViewSettings& settings, OverlayController& overlay,
                                 library::OverlayLibraryController& library, LiveDataServices services,
                                 std::unique_ptr<PreviewEffectImitation> effects,
                                 std::unique_ptr<PreviewBarPainter> bar, ReferenceClock clock, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      overlay_(overlay),
      library_(library),
      services_(services),
      painter_(std::move(effects), std::move(bar)),
      clock_(clock ? std::move(clock) : LowerThirdBar::systemReferenceClock()) {
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height follows width through heightForWidth, keeping the preview 16:9 as its layout width
  // changes.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_OpaquePaintEvent, false);

  // One button per placement, stored at the index of its enum value so that cornerButton and
  // placeButtons can look it up by placement.
  for (const OverlayPlacement corner : allOverlayPlacements) {
    auto* button = new CornerPlacementButton(corner, this);
    // A click goes to the overlay controller; the picture follows only when its placementChanged
    // signal brings refresh.
    connect(button, &QAbstractButton::clicked, this, [this, corner] { placeOverlay(corner); });
    buttons_[static_cast<std::size_t>(corner)] = button;
  }

  // Timeouts only schedule an update, and qOverload picks the no-argument update; the precise
  // timer type keeps intervals close to the requested one.
  repaintTimer_.setTimerType(Qt::PreciseTimer);
  connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));

  // Every input of the drawing.
  ContentViewSettings& s = settings_;
  for (const settings::BoundSettingNotifier* notifier : {&s.lowerThirdEnabled.notifier(),
                                                         &s.lowerThirdGoogleMeetSafeAreaEnabled.notifier(),
                                                         &s.overlayImageEnabled.notifier(),
                                                         &s.borderEnabled.notifier(),
                                                         &s.borderColorHex.notifier(),
                                                         &s.fancyModeEnabled.notifier(),
                                                         &s.showEffectPreview.notifier(),
                                                         &s.videoEffectRaw.notifier(),
                                                         &s.lowerThirdText.notifier(),
                                                         &s.videoTitleEnabled.notifier(),
                                                         &s.videoTitleText.notifier(),
                                                         &s.rssFeedEnabled.notifier(),
                                                         &s.nowPlayingEnabled.notifier(),
                                                         &s.weatherEnabled.notifier(),
                                                         &s.lowerThirdBarColorHex.notifier(),
                                                         &s.lowerThirdTextColorHex.notifier(),
                                                         &s.lowerThirdBarOpacity.notifier(),
                                                         &s.lowerThirdTextAlignmentRaw.notifier(),
                                                         &s.lowerThirdScrollSpeed.notifier(),
                                                         &s.lowerThirdTextShadowEnabled.notifier(),
                                                         &s.lowerThirdAlwaysScrollEnabled.notifier(),
                                                         &s.lowerThirdPreviewFrozen.notifier(),
                                                         &s.videoCameraPiPEnabled.notifier(),
                                                         &s.videoCameraPiPPlacementRaw.notifier(),
                                                         &s.videoCameraPiPWidthFraction.notifier()}) {
    // Any stored setting the drawing reads triggers a full refresh.
    connect(notifier, &settings::BoundSettingNotifier::changed, this, &LivePreviewView::refresh);
  }
  // Placement, image, width and full-screen changes from the controller also refresh. So do
  // selection, item and thumbnail changes from the library and the three services' texts. The
  // thumbnail signal is what lets a late poster appear.
  connect(&overlay, &OverlayController::overlayImageChanged, this, &LivePreviewView::refresh);
  connect(&overlay, &OverlayController::placementChanged, this, &LivePreviewView::refresh);
  connect(&overlay, &OverlayController::widthFractionChanged, this, &LivePreviewView::refresh);
  connect(&overlay, &OverlayController::isFullScreenChanged, this, &LivePreviewView::refresh);
  connect(&library, &library::OverlayLibraryController::selectedIDChanged, this, &LivePreviewView::refresh);
  connect(&library, &library::OverlayLibraryController::itemsChanged, this, &LivePreviewView::refresh);
  connect(&library, &library::OverlayLibraryController::thumbnailsChanged, this, &LivePreviewView::refresh);
  connect(&services_.weather, &lowerthird::WeatherService::displayTextChanged, this, &LivePreviewView::refresh);
  connect(&services_.nowPlaying, &lowerthird::NowPlayingService::displayTextChanged, this, &LivePreviewView::refresh);
  connect(&services_.rss, &lowerthird::RSSFeedService::displayTextChanged, this, &LivePreviewView::refresh);

  // Fills inputs_, places the buttons and starts the timer before the first paint.
  refresh();
}

LivePreviewView::~LivePreviewView() = default;

QString LivePreviewView::barText() const {
  const ContentViewSettings& s = settings_;
  // The fields go to previewBarText in the order BarTextSources declares them, each switch beside
  // its text.
  return previewBarText(BarTextSources{
      s.videoTitleEnabled, s.videoTitleText, s.rssFeedEnabled, services_.rss.displayText(), s.nowPlayingEnabled,
      services_.nowPlaying.displayText(), s.weatherEnabled, services_.weather.displayText(), s.lowerThirdText});
}

LivePreviewInputs LivePreviewView::readInputs() const {
  const ContentViewSettings& s = settings_;
  const OverlayController& overlay = overlay_;
  LivePreviewInputs in;
  in.lowerThirdEnabled = s.lowerThirdEnabled;
  in.safeAreaEnabled = s.lowerThirdGoogleMeetSafeAreaEnabled;
  in.overlayImageEnabled = s.overlayImageEnabled;
  in.borderEnabled = s.borderEnabled;
  in.borderColorHex = s.borderColorHex;
  in.fancyModeEnabled = s.fancyModeEnabled;
  in.overlayImage = overlay.overlayImage();
  in.placement = overlay.placement();
  in.widthFraction = overlay.widthFraction();
  in.isFullScreen = overlay.isFullScreen();
  in.videoEffectRaw = s.videoEffectRaw;
  in.showEffectPreview = s.showEffectPreview;
  const std::optional<library::OverlayLibraryItem> item = selectedLibraryItem(library_);
  // Tested on the item already found, so the list is scanned once.
  in.isVideoSelected = item && item->kind == library::OverlayLibraryItemKind::video;
  if (in.isVideoSelected) {
    // Asked again on every rebuild: a poster made later shows as soon as the library has it.
    in.poster = posterFromThumbnail(library_.thumbnail(*item));
  }
  in.videoCameraPiPEnabled = s.videoCameraPiPEnabled;
  in.videoCameraPiPPlacementRaw = s.videoCameraPiPPlacementRaw;
  in.videoCameraPiPWidthFraction = s.videoCameraPiPWidthFraction;

  in.bar.text = barText();
  in.bar.barColorHex = s.lowerThirdBarColorHex;
  in.bar.textColorHex = s.lowerThirdTextColorHex;
  in.bar.barOpacity = s.lowerThirdBarOpacity;
  // An unknown or empty stored alignment becomes centre.
  in.bar.alignment = lowerThirdTextAlignmentFromRawValue(QStringView(s.lowerThirdTextAlignmentRaw.value()))
                         .value_or(LowerThirdTextAlignment::center);
  in.bar.scrollSpeed = s.lowerThirdScrollSpeed;
  in.bar.textShadowEnabled = s.lowerThirdTextShadowEnabled;
  in.bar.placeholder = std::nullopt;
  // The block's own shade stands in for the bar's fade.
  in.bar.showBottomEdgeGradient = false;
  // An RSS feed forces scrolling whatever the always-scroll setting says.
  in.bar.alwaysScroll = s.rssFeedEnabled.value() || s.lowerThirdAlwaysScrollEnabled.value();
  in.bar.previewFrozen = s.lowerThirdPreviewFrozen;
  return in;
}

void LivePreviewView::refresh() {
  // The snapshot comes first, because the button colours, visibility, layout and timer interval
  // below are all worked out from inputs_.
  inputs_ = readInputs();
  const bool light = placementGlyphsLight(inputs_);
  for (CornerPlacementButton* button : buttons_) {
    button->setLightColors(light);
    button->setVisible(cornerPlacementButtonShown(button->placement(), inputs_));
  }
  placeButtons();
  updateTimer();
  update();
}

PreviewLayout LivePreviewView::currentLayout() const {
  // Uses the widget's current size, so it matches what paint and the buttons see.
  return layoutPreview(inputs_, QSizeF(size()));
}

CornerPlacementButton& LivePreviewView::cornerButton(OverlayPlacement corner) const {
  return *buttons_[static_cast<std::size_t>(corner)];
}

void LivePreviewView::placeOverlay(OverlayPlacement corner) {
  overlay_.setPlacement(corner);
}

void LivePreviewView::placeButtons() {
  const PreviewLayout l = currentLayout();
  for (CornerPlacementButton* button : buttons_) {
    const QRectF slot = l.cornerSlots[static_cast<std::size_t>(button->placement())];
    // Slot corners are rounded to whole pixels, since widgets sit at integer positions.
    button->move(static_cast<int>(std::lround(slot.x())), static_cast<int>(std::lround(slot.y())));
  }
}

void LivePreviewView::updateTimer() {
  // A hidden widget counts as still, so the timer stops.
  const std::optional<std::chrono::milliseconds> interval =
      isVisible() ? painter_.repaintInterval(inputs_, QSizeF(size())) : std::nullopt;
  if (!interval) {
    repaintTimer_.stop();
    return;
  }
  // Clamped to at most 30 Hz: a bar wanting 16 ms repaints every 34 ms.
  const std::chrono::milliseconds wanted = std::max(*interval, kShortestRepaintInterval);
  // Restarted only when the interval changes or the timer is idle, because start resets the
  // countdown and frequent refreshes would otherwise keep delaying the next frame.
  if (!repaintTimer_.isActive() || repaintTimer_.intervalAsDuration() != wanted) {
    repaintTimer_.start(wanted);
  }
}

int LivePreviewView::heightForWidth(int width) const {
  // Keeps 16:9: a width of 1001 gives 563.06, rounded to 563.
  return static_cast<int>(std::lround(width * 9.0 / 16.0));
}

QSize LivePreviewView::sizeHint() const {
  return QSize(640, 360);
}

QSize LivePreviewView::minimumSizeHint() const {
  return QSize(160, 90);
}

void LivePreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSizeF box(size());
  // The clock's reading is the time that the effect and the bar animate by.
  painter_.paint(painter, inputs_, box, devicePixelRatioF(), clock_());
  // The outline, stroked inside the rounded edge in a faint line of the window's text colour.
  QColor outline = palette().color(QPalette::WindowText);
  outline.setAlphaF(0.18f);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath edge;
  // The half-pixel inset puts a one-pixel line exactly on the pixel row inside the edge; the
  // radius shrinks by the same half to stay concentric with the clip.
  edge.addRoundedRect(QRectF(0.5, 0.5, box.width() - 1, box.height() - 1), kPreviewCornerRadius - 0.5,
                      kPreviewCornerRadius - 0.5);
  painter.strokePath(edge, QPen(outline, 1));
}

void LivePreviewView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout and the bar's repaint interval both depend on size, so the buttons and the timer
  // are redone.
  placeButtons();
  updateTimer();
}

void LivePreviewView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restarts the timer if something animates, since hiding stopped it.
  updateTimer();
}

void LivePreviewView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Stops repaints while hidden; showEvent brings them back.
  repaintTimer_.stop();
}

}  // namespace vidlark::mainwindow
