/*
 * Builds the video playback panel: a header of chips (title, camera in the corner, back to live)
 * over a translucent card of transport buttons, a status line, a seek slider with times and a
 * volume slider. Clicks go straight to VideoPlaybackService or the library controller; player,
 * settings and library signals come back through refresh and refreshTimes, which set the widgets
 * under syncing_ so their change signals do not write back. A dragged seek is held in
 * ContentViewState and sent on release. The camera chip opens a popover of CornerCameraSettings,
 * which edits the picture-in-picture settings the same way.
 */
#include "mainwindow/VideoPanel.h"
#include "mainwindow/ClosingPopover.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "library/OverlayLibraryController.h"
#include "mainwindow/ContentViewSettings.h"
#include "mainwindow/ContentViewState.h"
#include "mainwindow/FormatElapsed.h"
#include "mainwindow/LibrarySelection.h"
#include "mainwindow/MainWindowTexts.h"
#include "mainwindow/VideoTransportText.h"
#include "platform/desktop/Symbols.h"
#include "playback/VideoPlaybackService.h"
#include "settings/OverlayPlacement.h"

namespace vidlark::mainwindow {
namespace {

// Integer steps of the volume slider over 0 to 1: value 500 is volume 0.5.
constexpr int kVolumeSteps = 1000;
// Slider steps over the camera box's width range: 0 is 0.15 of the width, 1000 is 0.4 and 500 is
// 0.275.
constexpr int kCameraBoxSteps = 1000;
constexpr double kCameraBoxMinimum = 0.15;
constexpr double kCameraBoxMaximum = 0.4;

// Scales the default font's point size, 0.85 of it unless told otherwise.
QFont captionFont(double scale = 0.85, QFont::Weight weight = QFont::Normal) {
  QFont font;
  font.setPointSizeF(font.pointSizeF() * scale);
  font.setWeight(weight);
  return font;
}

// Figures that keep their width as they change.
QFont monospacedDigits(const QFont& like) {
  // The system's fixed-pitch font at the given font's size and weight.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(like.pointSizeF());
  font.setWeight(like.weight());
  return font;
}

QColor white(double alpha) {
  return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

// The symbol drawn at a point size into a square of that size centred on `centre`.
void drawSymbol(QPainter& painter, const QString& name, QPointF centre, double side, const QColor& color) {
  // The image is made at device pixels and tagged with the ratio: an 18-point side at a ratio of 2
  // gives a 36-pixel image; a symbol with no image draws nothing.
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const int pixels = static_cast<int>(std::lround(side * ratio));
  QImage image = desktop::symbolImage(name, QSize(pixels, pixels), color);
  if (image.isNull()) {
    return;
  }
  image.setDevicePixelRatio(ratio);
  painter.drawImage(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), image);
}

// The translucent card behind the transport controls.
class TransportCard final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // A rounded card of radius 22 with a 1-point white edge.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double kRadius = 22;
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // A thin veil over the picture stands in for a blurring material.
    painter.fillPath(card, QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.42f));
    QPainterPath edge;
    // Inset by half a point so the 1-point stroke falls inside the widget and follows the rounded
    // corners.
    edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    painter.strokePath(edge, QPen(white(0.2), 1));
  }
};

QSlider* whiteSlider(QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  // The 14-pixel handle overhangs the 4-pixel groove by 5 pixels above and below, (14 - 4) / 2, so
  // it sits centred on it.
  slider->setStyleSheet(QStringLiteral(
      "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: rgba(255, 255, 255, 70); }"
      "QSlider::sub-page:horizontal { border-radius: 2px; background: white; }"
      "QSlider::handle:horizontal { width: 14px; margin: -5px 0; border-radius: 7px; background: white; }"));
  return slider;
}

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  // Plain text, so titles and error messages are never read as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

ChipButton::ChipButton(QString symbolName, QString text, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbolName)), text_(std::move(text)) {
  setFont(captionFont(0.85, QFont::DemiBold));
  setCursor(Qt::PointingHandCursor);
  // Fixed policy, so layouts give the chip exactly its size hint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipButton::setSymbolName(const QString& symbolName) {
  if (symbol_ != symbolName) {
    symbol_ = symbolName;
    update();
  }
}

void ChipButton::setChipText(const QString& text) {
  if (text_ != text) {
    text_ = text;
    // Only the text changes the size hint, so only here is the geometry updated; a new symbol just
    // repaints.
    updateGeometry();
    update();
  }
}

QSize ChipButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int symbol = static_cast<int>(std::ceil(metrics.height()));
  // The text's advance, rounded up, and a pixel to spare so that it is never cut at its natural size.
  const int text = text_.isEmpty() ? -5 : static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1;
  // Left pad, symbol square, gap, text, right pad: a 16-point line and a 40.2-point text give 10 +
  // 16 + 5 + 42 + 10 = 83 by 28.
  return QSize(10 + symbol + 5 + text + 10, 6 + symbol + 6);
}

QSize ChipButton::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Small enough for the symbol alone, so a squeezed chip elides its text instead of refusing to
  // shrink.
  return QSize(10 + metrics.height() + 10, 6 + metrics.height() + 6);
}

void ChipButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  QPainterPath capsule;
  capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
  // Darker while pressed.
  painter.fillPath(capsule, QColor::fromRgbF(0, 0, 0, isDown() ? 0.65f : 0.5f));
  const QFontMetrics metrics(font());
  // The same symbol square as in sizeHint; the symbol itself fills 90 % of it.
  const double symbol = std::ceil(QFontMetricsF(font()).height());
  drawSymbol(painter, symbol_, QPointF(10 + symbol / 2, box.center().y()), symbol * 0.9, Qt::white);
  painter.setFont(font());
  painter.setPen(Qt::white);
  // The room right of the symbol, with the same offsets as sizeHint and never negative.
  const QRectF textBox(10 + symbol + 5, 0, std::max(0.0, box.width() - 10 - symbol - 5 - 10), box.height());
  // One line, cut with an ellipsis when the room is short; outside text is drawn as plain text.
  painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   metrics.elidedText(text_, Qt::ElideRight, static_cast<int>(textBox.width())));
}

TransportButton::TransportButton(QString symbolName, bool isPrimary, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbolName)), primary_(isPrimary) {
  // Fixed at the hint, so the button never grows or shrinks in a layout.
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
}

void TransportButton::setSymbolName(const QString& symbolName) {
  if (symbol_ != symbolName) {
    symbol_ = symbolName;
    update();
  }
}

QSize TransportButton::sizeHint() const {
  // The primary button is 58 across, the others 44.
  const int side = primary_ ? 58 : 44;
  return QSize(side, side);
}

void TransportButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box(rect());
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgbF(0, 0, 0, isDown() ? 0.65f : 0.5f));
  // A dark disc, then the symbol, then a faint 1-point ring inset by half a point.
  painter.drawEllipse(box);
  // Symbols are drawn at their point size; the bold weight shows as the glyph's own heavy strokes.
  drawSymbol(painter, symbol_, box.center(), primary_ ? 26 : 18, Qt::white);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(white(0.25), 1));
  painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

CornerCameraSettings::CornerCameraSettings(ContentViewSettings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      toggle_(new QCheckBox(MainWindowTexts::showMyCameraInTheCorner(), this)),
      cornerGroup_(new QWidget(this)),
      sizeGroup_(new QWidget(this)),
      slider_(new QSlider(Qt::Horizontal, sizeGroup_)),
      sizeLabel_(plainLabel(sizeGroup_)) {
  // Fixed width; the height follows the rows shown and is set again in refresh.
  setFixedWidth(280);
  toggle_->setToolTip(MainWindowTexts::showMyCameraToolTip());

  const auto caption = [](const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
  };

  auto* corner = new QVBoxLayout(cornerGroup_);
  corner->setContentsMargins(0, 0, 0, 0);
  corner->setSpacing(6);
  corner->addWidget(caption(MainWindowTexts::corner(), cornerGroup_));
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // Exclusive, so checking one corner unchecks the rest.
  auto* group = new QButtonGroup(cornerGroup_);
  group->setExclusive(true);
  // Paired with allOverlayPlacements by index: up-left, up-right, down-left, down-right.
  const std::array<const char*, 4> symbols = {"arrow.up.left", "arrow.up.right", "arrow.down.left", "arrow.down.right"};
  for (std::size_t i = 0; i < allOverlayPlacements.size(); ++i) {
    auto* segment = new QToolButton(cornerGroup_);
    segment->setCheckable(true);
    segment->setIcon(desktop::symbolIcon(QString::fromLatin1(symbols[i]), palette().color(QPalette::WindowText)));
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const OverlayPlacement placement = allOverlayPlacements[i];
    segment->setAccessibleName(QString::fromLatin1(rawValue(placement).data()));
    // A click only writes the setting; the checked corner then comes back through refresh.
    connect(segment, &QToolButton::clicked, this, [this, placement] {
      settings_.videoCameraPiPPlacementRaw = QString::fromLatin1(rawValue(placement).data());
    });
    group->addButton(segment);
    segments->addWidget(segment);
    segments_[i] = segment;
  }
  corner->addLayout(segments);

  auto* size = new QVBoxLayout(sizeGroup_);
  size->setContentsMargins(0, 0, 0, 0);
  size->setSpacing(6);
  size->addWidget(caption(MainWindowTexts::size(), sizeGroup_));
  auto* sizeRow = new QHBoxLayout;
  slider_->setRange(0, kCameraBoxSteps);
  sizeLabel_->setFixedWidth(40);
  sizeLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Fixed width and fixed-pitch figures, so the label does not shift as the percentage changes.
  sizeLabel_->setFont(monospacedDigits(sizeLabel_->font()));
  sizeLabel_->setForegroundRole(QPalette::PlaceholderText);
  sizeRow->addWidget(slider_, 1);
  sizeRow->addWidget(sizeLabel_);
  size->addLayout(sizeRow);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addWidget(toggle_);
  column->addWidget(cornerGroup_);
  column->addWidget(sizeGroup_);

  // The lambdas hold this alias to settings_, the same object the panel was given.
  ContentViewSettings& s = settings_;
  // clicked fires only on user action, not on setChecked, so refresh setting the box never writes
  // the setting back.
  connect(toggle_, &QCheckBox::clicked, this, [&s](bool on) { s.videoCameraPiPEnabled = on; });
  // valueChanged also fires when refresh moves the slider, so syncing_ stops that value from being
  // written back.
  connect(slider_, &QSlider::valueChanged, this, [this, &s](int value) {
    if (!syncing_) {
      s.videoCameraPiPWidthFraction =
          kCameraBoxMinimum + (kCameraBoxMaximum - kCameraBoxMinimum) * value / kCameraBoxSteps;
    }
  });
  // A change to any of the three settings, from here or elsewhere, redraws the whole view.
  for (const settings::BoundSettingNotifier* notifier :
       {&s.videoCameraPiPEnabled.notifier(), &s.videoCameraPiPPlacementRaw.notifier(),
        &s.videoCameraPiPWidthFraction.notifier()}) {
    connect(notifier, &settings::BoundSettingNotifier::changed, this, &CornerCameraSettings::refresh);
  }
  // Puts the widgets in step with the current settings from the start.
  refresh();
}

void CornerCameraSettings::refresh() {
  const ContentViewSettings& s = settings_;
  const bool on = s.videoCameraPiPEnabled;
  toggle_->setChecked(on);
  // The corner and size rows show only while the camera is on.
  cornerGroup_->setVisible(on);
  sizeGroup_->setVisible(on);
  // A missing or unknown raw value falls back to the bottom-right corner.
  const OverlayPlacement corner = overlayPlacementFromRawValue(QStringView(s.videoCameraPiPPlacementRaw.value()))
                                      .value_or(OverlayPlacement::bottomRight);
  // Relies on each placement's value equalling its index in allOverlayPlacements, as segments_ was
  // filled in that order.
  segments_[static_cast<std::size_t>(corner)]->setChecked(true);
  const double fraction = s.videoCameraPiPWidthFraction;
  syncing_ = true;
  // The inverse of the slider mapping, clamped: a fraction of 0.3 gives 0.6 and so 600, and 0.5
  // clamps to 1000.
  slider_->setValue(static_cast<int>(
      std::lround(std::clamp((fraction - kCameraBoxMinimum) / (kCameraBoxMaximum - kCameraBoxMinimum), 0.0, 1.0) *
                  kCameraBoxSteps)));
  syncing_ = false;
  sizeLabel_->setText(cameraBoxSizeText(fraction));
  // Showing or hiding the rows changes the height, so the widget is resized to its hint.
  adjustSize();
}

VideoPanel::VideoPanel(ContentViewSettings& settings, ContentViewState& state, VideoPlaybackService& player,
                       library::OverlayLibraryController& library, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      state_(state),
      player_(player),
      library_(library),
      title_(new ChipButton(QStringLiteral("film.fill"), QString(), this)),
      pip_(new ChipButton(QStringLiteral("pip"), QString(), this)),
      live_(new ChipButton(QStringLiteral("video.fill"), MainWindowTexts::switchToLiveCameraFeed(), this)),
      card_(new TransportCard(this)),
      rewind_(new TransportButton(QStringLiteral("backward.end.fill"), false, card_)),
      playPause_(new TransportButton(QStringLiteral("play.fill"), true, card_)),
      stop_(new TransportButton(QStringLiteral("stop.fill"), false, card_)),
      status_(plainLabel(card_)),
      seekRow_(new QWidget(card_)),
      seek_(whiteSlider(seekRow_)),
      elapsed_(plainLabel(seekRow_)),
      total_(plainLabel(seekRow_)),
      speaker_(new QLabel(card_)),
      volume_(whiteSlider(card_)) {
  // The title is a label, not a button.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  title_->setCursor(Qt::ArrowCursor);
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pip_->setToolTip(MainWindowTexts::cameraInCornerToolTip());
  live_->setToolTip(MainWindowTexts::returnToLiveCamera());
  rewind_->setToolTip(MainWindowTexts::rewindToBeginning());
  stop_->setToolTip(MainWindowTexts::stopAndReturn());

  auto* header = new QHBoxLayout;
  header->setAlignment(Qt::AlignTop);
  header->addWidget(title_, 0, Qt::AlignTop);
  header->addStretch(1);
  header->addWidget(pip_, 0, Qt::AlignTop);
  header->addWidget(live_, 0, Qt::AlignTop);

  auto* buttons = new QHBoxLayout;
  // The stretches on both sides centre the three buttons, 22 points apart.
  buttons->setSpacing(22);
  buttons->addStretch(1);
  buttons->addWidget(rewind_, 0, Qt::AlignVCenter);
  buttons->addWidget(playPause_, 0, Qt::AlignVCenter);
  buttons->addWidget(stop_, 0, Qt::AlignVCenter);
  buttons->addStretch(1);

  status_->setFont(captionFont(0.75, QFont::DemiBold));
  status_->setAlignment(Qt::AlignCenter);

  // A fixed 220-point width keeps the seek row from resizing as the times change.
  seekRow_->setFixedWidth(220);
  seekRow_->setToolTip(MainWindowTexts::seekToolTip());
  const QFont timeFont = monospacedDigits(captionFont(0.75));
  elapsed_->setFont(timeFont);
  total_->setFont(timeFont);
  // 191 of 255 is about 75 % white.
  elapsed_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191);"));
  total_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191);"));
  auto* times = new QHBoxLayout;
  times->setContentsMargins(0, 0, 0, 0);
  times->addWidget(elapsed_);
  times->addStretch(1);
  times->addWidget(total_);
  auto* seekColumn = new QVBoxLayout(seekRow_);
  seekColumn->setContentsMargins(0, 0, 0, 0);
  seekColumn->setSpacing(2);
  seekColumn->addWidget(seek_);
  seekColumn->addLayout(times);

  auto* volumeRow = new QHBoxLayout;
  volumeRow->setSpacing(6);
  speaker_->setFixedWidth(16);
  speaker_->setAlignment(Qt::AlignCenter);
  volume_->setRange(0, kVolumeSteps);
  volume_->setFixedWidth(110);
  volumeRow->addStretch(1);
  volumeRow->addWidget(speaker_);
  volumeRow->addWidget(volume_);
  volumeRow->addStretch(1);
  // A widget of its own, so the volume tooltip covers the speaker and the slider together.
  auto* volumeBox = new QWidget(card_);
  volumeBox->setLayout(volumeRow);
  volumeBox->setToolTip(MainWindowTexts::volumeToolTip());
  volumeRow->setContentsMargins(0, 0, 0, 0);

  auto* cardColumn = new QVBoxLayout(card_);
  cardColumn->setContentsMargins(18, 12, 18, 12);
  cardColumn->setSpacing(8);
  cardColumn->addLayout(buttons);
  cardColumn->addWidget(status_, 0, Qt::AlignHCenter);
  cardColumn->addWidget(seekRow_, 0, Qt::AlignHCenter);
  cardColumn->addWidget(volumeBox, 0, Qt::AlignHCenter);
  // Maximum policy keeps the card at its hint, centred between the column's stretches.
  card_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(0);
  column->addLayout(header);
  column->addStretch(1);
  column->addWidget(card_, 0, Qt::AlignHCenter);
  // Stretches above and below put the card midway between the header and the panel's bottom.
  column->addStretch(1);

  connect(pip_, &QAbstractButton::clicked, this, &VideoPanel::openCameraSettings);
  // Clearing the library selection returns the view to the live camera.
  connect(live_, &QAbstractButton::clicked, this, [this] { library_.setSelectedID(std::nullopt); });
  connect(rewind_, &QAbstractButton::clicked, &player_, &VideoPlaybackService::rewind);
  connect(playPause_, &QAbstractButton::clicked, &player_, &VideoPlaybackService::togglePlayPause);
  connect(stop_, &QAbstractButton::clicked, &player_, &VideoPlaybackService::stop);

  // Press starts an edit, moves change only the shown time, release seeks; slider values are
  // milliseconds, so 93400 is 93.4 seconds.
  connect(seek_, &QSlider::sliderPressed, this, &VideoPanel::beginScrubbing);
  connect(seek_, &QSlider::sliderMoved, this, [this](int value) { scrub(value / 1000.0); });
  connect(seek_, &QSlider::sliderReleased, this, &VideoPanel::endScrubbing);
  connect(seek_, &QSlider::valueChanged, this, [this](int value) {
    // A click on the track or a key moves the thumb without a drag: one edit, begun and ended at once.
    if (!syncing_ && !seek_->isSliderDown()) {
      beginScrubbing();
      scrub(value / 1000.0);
      endScrubbing();
    }
  });
  connect(volume_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_) {
      player_.setVolume(static_cast<double>(value) / kVolumeSteps);
    }
  });

  // Most changes redraw the whole panel; the current time, which changes most often, updates only
  // the seek slider and times.
  connect(&player_, &VideoPlaybackService::isPlayingChanged, this, &VideoPanel::refresh);
  connect(&player_, &VideoPlaybackService::lastErrorChanged, this, &VideoPanel::refresh);
  connect(&player_, &VideoPlaybackService::durationChanged, this, &VideoPanel::refresh);
  connect(&player_, &VideoPlaybackService::currentTimeChanged, this, &VideoPanel::refreshTimes);
  connect(&player_, &VideoPlaybackService::volumeChanged, this, &VideoPanel::refresh);
  connect(&settings_.videoCameraPiPEnabled.notifier(), &settings::BoundSettingNotifier::changed, this,
          &VideoPanel::refresh);
  connect(&library_, &library::OverlayLibraryController::selectedIDChanged, this, &VideoPanel::refresh);
  connect(&library_, &library::OverlayLibraryController::itemsChanged, this, &VideoPanel::refresh);
  // Puts the panel in step with the player, settings and library from the start.
  refresh();
}

VideoPanel::~VideoPanel() {
  // A popover still open goes with the panel; a dismissed one has already cleared popover_ through
  // its closing callback.
  if (popover_) {
    delete popover_;
  }
}

CornerCameraSettings* VideoPanel::cameraSettings() const {
  // The size and corner controls inside the open popover, or null while it is closed.
  return popover_ ? popover_->findChild<CornerCameraSettings*>() : nullptr;
}

void VideoPanel::openCameraSettings() {
  // The button only ever opens; the popover closes by being dismissed.
  state_.showPiPSettings = true;
  if (popover_) {
    return;
  }
  // The callback runs when the popover is dismissed, clearing both the state and the pointer so
  // the next click builds a new one.
  auto* popover = new ClosingPopover(pip_, [this] {
    state_.showPiPSettings = false;
    popover_ = nullptr;
  });
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new CornerCameraSettings(settings_, popover));
  // Sized before it is placed, so its width is known for centring.
  popover->adjustSize();
  popover_ = popover;
  // Centred below the chip, 4 points down: a 280-wide popover under an 80-wide chip starts 100
  // points left of the chip's left edge.
  popover->move(pip_->mapToGlobal(QPoint(pip_->width() / 2 - popover->width() / 2, pip_->height() + 4)));
  popover->show();
}

void VideoPanel::beginScrubbing() {
  ContentViewState& state = state_;
  // The scrubbed time starts at the playing time, so the readout does not jump when the thumb is
  // pressed.
  state.scrubbedVideoProgress = player_.currentTime();
  state.isScrubbingVideoProgress = true;
  refreshTimes();
}

void VideoPanel::scrub(double seconds) {
  // Only the thumb follows; nothing seeks until the user lets go.
  state_.scrubbedVideoProgress = seconds;
  refreshTimes();
}

void VideoPanel::endScrubbing() {
  ContentViewState& state = state_;
  // Without a begun edit there is nothing to seek to.
  if (!state.isScrubbingVideoProgress) {
    return;
  }
  player_.seek(state.scrubbedVideoProgress);
  // Cleared after the seek, so refreshTimes shows the player's time again.
  state.isScrubbingVideoProgress = false;
  refreshTimes();
}

void VideoPanel::refresh() {
  const std::optional<library::OverlayLibraryItem> item = selectedLibraryItem(library_);
  // With no selected item the title is built from an empty name and the duration.
  title_->setChipText(videoTitleChipText(item ? item->displayName : QString(), player_.duration()));
  pip_->setSymbolName(settings_.videoCameraPiPEnabled ? QStringLiteral("pip.fill") : QStringLiteral("pip"));

  const bool playing = player_.isPlaying();
  playPause_->setSymbolName(playPauseSymbolName(playing));
  playPause_->setToolTip(playPauseToolTip(playing));

  const TransportStatus status = transportStatus(player_.lastError(), playing);
  // The line is hidden when there is nothing to report.
  status_->setVisible(status.kind != TransportStatus::Kind::none);
  status_->setText(status.text);
  const bool error = status.kind == TransportStatus::Kind::error;
  if (error) {
    status_->setStyleSheet(QStringLiteral(
        "color: white; background-color: rgba(255, 59, 48, 179); border-radius: 8px; padding: 4px 8px;"));
  } else {
    status_->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 217); background: transparent;"));
  }
  // An error wraps within 240 points, as high as its lines; the playing line stands on one line.
  status_->setWordWrap(error);
  const QFontMetrics metrics(status_->font());
  if (error) {
    const QRect lines =
        metrics.boundingRect(QRect(0, 0, 240 - 16, 10000), Qt::TextWordWrap | Qt::AlignCenter, status.text);
    // Width capped at 240; the extra 8 in height is the 4-point padding above and below.
    status_->setFixedSize(std::min(240, lines.width() + 16 + 2), lines.height() + 8);
  } else {
    // One line as wide as its text plus 2 points, as high as the font.
    status_->setFixedSize(metrics.horizontalAdvance(status.text) + 2, metrics.height());
  }

  // The seek row shows only for a known, positive duration.
  seekRow_->setVisible(player_.duration() > 0);
  syncing_ = true;
  // Set under syncing_ so the slider's own signal does not send the same volume back to the
  // player: a volume of 0.42 gives 420.
  volume_->setValue(static_cast<int>(std::lround(std::clamp(player_.volume(), 0.0, 1.0) * kVolumeSteps)));
  syncing_ = false;
  const double ratio = devicePixelRatioF();
  // The speaker symbol is drawn at device pixels for a 14-point square, matching the volume level.
  QPixmap speaker = QPixmap::fromImage(
      desktop::symbolImage(volumeSymbolName(player_.volume()),
                           QSize(static_cast<int>(14 * ratio), static_cast<int>(14 * ratio)), white(0.85)));
  speaker.setDevicePixelRatio(ratio);
  speaker_->setPixmap(speaker);
  // The accessible name is the symbol's name for the current volume.
  speaker_->setAccessibleName(volumeSymbolName(player_.volume()));
  refreshTimes();
}

void VideoPanel::refreshTimes() {
  const ContentViewState& state = state_;
  const double duration = player_.duration();
  // While scrubbing, the thumb's time is shown instead of the player's.
  const double shown = state.isScrubbingVideoProgress ? state.scrubbedVideoProgress : player_.currentTime();
  // Both setRange and setValue can emit valueChanged, so syncing_ covers the two, keeping that
  // handler from starting an edit.
  syncing_ = true;
  // The range is in milliseconds: a 93.4-second video gives 0 to 93400; a negative duration counts
  // as 0.
  seek_->setRange(0, static_cast<int>(std::lround(std::max(0.0, duration) * 1000)));
  // A thumb held by the user is left where it is.
  if (!seek_->isSliderDown()) {
    seek_->setValue(static_cast<int>(std::lround(std::max(0.0, shown) * 1000)));
  }
  syncing_ = false;
  // Both texts go through the same rounding and format, so they agree at the end of the video.
  elapsed_->setText(formatElapsed(roundedSeconds(shown)));
  total_->setText(formatElapsed(roundedSeconds(duration)));
}

}  // namespace vidlark::mainwindow
