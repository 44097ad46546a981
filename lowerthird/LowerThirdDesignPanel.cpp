/*
 * Builds the fixed-size design window as a scrolling column of four sections and keeps it in step
 * with the stored settings and the three services. Controls write their settings directly, through
 * the bindings or the speed slider's handler. Every listed setting notifier and service signal
 * then triggers refresh, which recomputes visibility, enablement, captions, the slider position
 * and the preview record from scratch. The four live-data modes exclude each other through rules
 * that fire only when a mode becomes true. The builders must run before connectSettings and
 * refresh, which use the control pointers they set.
 */
#include "lowerthird/LowerThirdDesignPanel.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "lowerthird/ElidedLabel.h"
#include "lowerthird/LowerThirdBarPreviewWidget.h"
#include "lowerthird/LowerThirdStyle.h"
#include "lowerthird/LowerThirdTexts.h"
#include "lowerthird/NowPlayingService.h"
#include "lowerthird/RSSFeedService.h"
#include "lowerthird/SettingBindings.h"
#include "lowerthird/WeatherService.h"

namespace vidlark::lowerthird {

namespace {

using settings::BoundSettingNotifier;
using style::text;

// Alpha of the black fill above the bar in the preview row; with a 130-high row and a 46.5-high
// bar it covers the top 83.5 points.
constexpr double kPreviewBackdropOpacity = 0.85;
// Fixed width of the speed readout, so the slider does not shift as the number's digit count
// changes.
constexpr int kSpeedLabelWidth = 64;

// Each section is a titled group box whose layout is always a QVBoxLayout with spacing 6; the
// builders rely on that when they cast box->layout().
QGroupBox* section(std::string_view title, QWidget* parent) {
  auto* box = new QGroupBox(text(title), parent);
  auto* layout = new QVBoxLayout(box);
  layout->setSpacing(6);
  return box;
}

// A checkbox with its label text; a tooltip is set only when a help key is given, so an empty view
// leaves none.
QCheckBox* toggle(std::string_view title, QWidget* parent, std::string_view help = {}) {
  auto* box = new QCheckBox(text(title), parent);
  if (!help.empty()) {
    box->setToolTip(text(help));
  }
  return box;
}

}  // namespace

LowerThirdDesignPanel::LowerThirdDesignPanel(WeatherService& weather, NowPlayingService& nowPlaying,
                                             RSSFeedService& rss, const std::shared_ptr<settings::SettingsStore>& suite,
                                             QWidget* parent)
    : QWidget(parent), weather_(weather), nowPlaying_(nowPlaying), rss_(rss), settings_(suite) {
  // The panel's size never changes: content taller than 580 points scrolls vertically, and
  // horizontal scrolling is off, so the column must fit the 360-point width.
  setFixedSize(kWidth, kHeight);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* form = new QWidget(scroll);
  auto* column = new QVBoxLayout(form);
  column->setSpacing(12);
  column->addWidget(buildPreviewSection());
  column->addWidget(buildContentSection());
  column->addWidget(buildScrollingSection());
  column->addWidget(buildVideoCallSection());
  column->addStretch(1);
  scroll->setWidget(form);
  outer->addWidget(scroll);

  // Bindings and connections come after the builders, which set the control pointers they use;
  // refresh then fills every control from the stored values once, since no notifier has fired yet.
  connectSettings();
  refresh();
}

LowerThirdDesignPanel::~LowerThirdDesignPanel() = default;

QWidget* LowerThirdDesignPanel::buildPreviewSection() {
  QGroupBox* box = section(texts::kSectionLivePreview, this);
  // Zero left, right and bottom margins let the preview span the box's full width; only the top
  // margin is kept.
  box->layout()->setContentsMargins(0, box->layout()->contentsMargins().top(), 0, 0);
  preview_ = new LowerThirdBarPreviewWidget(box);
  preview_->setFixedHeight(kPreviewRowHeight);
  // The bar occupies the bottom 46.5 points of the 130-point row; the widget clamps it if the row
  // is ever shorter.
  preview_->setBarHeight(kPreviewBarHeight);
  QColor backdrop = Qt::black;
  backdrop.setAlphaF(static_cast<float>(kPreviewBackdropOpacity));
  preview_->setBackdrop(backdrop);
  box->layout()->addWidget(preview_);
  return box;
}

QWidget* LowerThirdDesignPanel::buildContentSection() {
  QGroupBox* box = section(texts::kSectionContent, this);
  // Safe because section always installs a QVBoxLayout.
  auto* rows = static_cast<QVBoxLayout*>(box->layout());

  nowPlayingToggle_ = toggle(texts::kNowPlayingToggle, box);
  rows->addWidget(nowPlayingToggle_);
  nowPlayingStatus_ = style::captionLabel(box);
  nowPlayingStatus_->setWordWrap(true);
  rows->addWidget(nowPlayingStatus_);

  weatherToggle_ = toggle(texts::kWeatherToggle, box);
  rows->addWidget(weatherToggle_);
  zipField_ = new QLineEdit(box);
  zipField_->setPlaceholderText(text(texts::kZipPlaceholder));
  rows->addWidget(zipField_);
  weatherRow_ = new QWidget(box);
  auto* weatherRow = new QHBoxLayout(weatherRow_);
  weatherRow->setContentsMargins(0, 0, 0, 0);
  weatherRefresh_ = new QPushButton(text(texts::kRefreshNow), weatherRow_);
  weatherStatus_ = style::captionLabel(weatherRow_);
  weatherStatus_->setWordWrap(true);
  weatherRow->addWidget(weatherRefresh_, 0, Qt::AlignLeft);
  weatherRow->addWidget(weatherStatus_, 1);
  rows->addWidget(weatherRow_);
  weatherError_ = style::captionLabel(box, true);
  weatherError_->setWordWrap(true);
  rows->addWidget(weatherError_);

  feedToggle_ = toggle(texts::kFeedToggle, box, texts::kFeedToggleHelp);
  rows->addWidget(feedToggle_);
  feedField_ = new QLineEdit(box);
  feedField_->setPlaceholderText(text(texts::kFeedPlaceholder));
  rows->addWidget(feedField_);
  feedRow_ = new QWidget(box);
  auto* feedRow = new QHBoxLayout(feedRow_);
  feedRow->setContentsMargins(0, 0, 0, 0);
  feedRefresh_ = new QPushButton(text(texts::kRefreshNow), feedRow_);
  // The feed status is an elided single line rather than a wrapped caption, so it gets the caption
  // font and secondary text colour by hand; the same palette is reused for the video-title caption
  // below.
  auto* feedStatus = new ElidedLabel(feedRow_);
  feedStatus->setFont(style::caption(feedStatus->font()));
  QPalette secondary = feedStatus->palette();
  secondary.setColor(QPalette::WindowText, style::secondary(secondary));
  feedStatus->setPalette(secondary);
  feedStatus_ = feedStatus;
  feedRow->addWidget(feedRefresh_, 0, Qt::AlignLeft);
  feedRow->addWidget(feedStatus_, 1);
  rows->addWidget(feedRow_);
  feedError_ = style::captionLabel(box, true);
  feedError_->setWordWrap(true);
  rows->addWidget(feedError_);

  videoTitleToggle_ = toggle(texts::kVideoTitleToggle, box, texts::kVideoTitleToggleHelp);
  rows->addWidget(videoTitleToggle_);
  auto* caption = new ElidedLabel(box);
  caption->setFont(style::caption(caption->font()));
  caption->setPalette(secondary);
  videoTitleCaption_ = caption;
  rows->addWidget(videoTitleCaption_);

  // Ignoring the horizontal size hint keeps a long toggle title from widening the column beyond
  // the fixed panel width.
  for (QCheckBox* wrapped : {nowPlayingToggle_, weatherToggle_, feedToggle_, videoTitleToggle_}) {
    wrapped->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  // The buttons keep their own width at the leading edge, with or without a status line beside them.
  for (QPushButton* refresh : {weatherRefresh_, feedRefresh_}) {
    refresh->setSizePolicy(QSizePolicy::Fixed, refresh->sizePolicy().verticalPolicy());
  }

  // Both buttons refresh from what the service last accepted, not from the text currently in the
  // field.
  connect(weatherRefresh_, &QPushButton::clicked, this, &LowerThirdDesignPanel::refreshWeatherNow);
  connect(feedRefresh_, &QPushButton::clicked, this, &LowerThirdDesignPanel::refreshFeedNow);
  return box;
}

QWidget* LowerThirdDesignPanel::buildScrollingSection() {
  QGroupBox* box = section(texts::kSectionScrolling, this);
  auto* rows = static_cast<QVBoxLayout*>(box->layout());

  auto* speedRow = new QHBoxLayout();
  speedRow->addWidget(new QLabel(text(texts::kSpeed), box));
  speedSlider_ = new QSlider(Qt::Horizontal, box);
  // The slider works in hundredths of a point per second: 30 to 240 pt/s maps to 3000 to 24000.
  speedSlider_->setRange(static_cast<int>(kSpeedMinimum * kSpeedSteps), static_cast<int>(kSpeedMaximum * kSpeedSteps));
  speedRow->addWidget(speedSlider_, 1);
  speedLabel_ = new QLabel(box);
  // A fixed-pitch system font at the label's own size keeps every digit the same width.
  QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  digits.setPointSizeF(speedLabel_->font().pointSizeF());
  speedLabel_->setFont(digits);
  QPalette secondary = speedLabel_->palette();
  secondary.setColor(QPalette::WindowText, style::secondary(secondary));
  speedLabel_->setPalette(secondary);
  speedLabel_->setFixedWidth(kSpeedLabelWidth);
  speedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  speedRow->addWidget(speedLabel_);
  rows->addLayout(speedRow);

  alwaysScrollToggle_ = toggle(texts::kAlwaysScrollToggle, box);
  rows->addWidget(alwaysScrollToggle_);
  scrollCaption_ = style::captionLabel(box);
  scrollCaption_->setWordWrap(true);
  rows->addWidget(scrollCaption_);
  freezeToggle_ = toggle(texts::kFreezeToggle, box, texts::kFreezeHelp);
  rows->addWidget(freezeToggle_);

  // Each slider move writes the setting at once, so 9050 becomes 90.5 pt/s; refresh blocks this
  // signal when it moves the slider itself.
  connect(speedSlider_, &QSlider::valueChanged, this,
          [this](int value) { settings_.scrollSpeed = static_cast<double>(value) / kSpeedSteps; });
  return box;
}

QWidget* LowerThirdDesignPanel::buildVideoCallSection() {
  QGroupBox* box = section(texts::kSectionVideoCall, this);
  safeAreaToggle_ = toggle(texts::kSafeAreaToggle, box, texts::kSafeAreaHelp);
  box->layout()->addWidget(safeAreaToggle_);
  QLabel* caption = style::captionLabel(box);
  caption->setWordWrap(true);
  caption->setText(text(texts::kSafeAreaCaption));
  box->layout()->addWidget(caption);
  return box;
}

void LowerThirdDesignPanel::connectSettings() {
  bindToggle(nowPlayingToggle_, settings_.nowPlayingEnabled);
  bindToggle(weatherToggle_, settings_.weatherEnabled);
  bindToggle(feedToggle_, settings_.rssFeedEnabled);
  bindToggle(videoTitleToggle_, settings_.videoTitleEnabled);
  bindToggle(alwaysScrollToggle_, settings_.alwaysScrollEnabled);
  bindToggle(freezeToggle_, settings_.lowerThirdPreviewFrozen);
  bindToggle(safeAreaToggle_, settings_.googleMeetSafeAreaEnabled);
  bindField(zipField_, settings_.weatherZipCode);
  bindField(feedField_, settings_.rssFeedURL);

  // The mode rules act on a mode turning on, whoever turned it on; a mode turning off changes nothing else.
  const auto onTurnedOn = [this](settings::BoundSetting<bool>& mode, void (LowerThirdDesignPanel::*rule)()) {
    // The lambda captures the bound setting by reference, which stays valid because it is a member
    // of settings_ and the connection goes away with the panel. Turning the other modes off cannot
    // start another rule, because each rule runs only when its own mode reads true.
    connect(&mode.notifier(), &BoundSettingNotifier::changed, this, [this, &mode, rule] {
      if (mode.value()) {
        (this->*rule)();
      }
    });
  };
  // These connections are made before the refresh connections below, so for a direct connection
  // the rule's writes happen before refresh runs for the mode that was turned on.
  onTurnedOn(settings_.nowPlayingEnabled, &LowerThirdDesignPanel::nowPlayingModeChanged);
  onTurnedOn(settings_.weatherEnabled, &LowerThirdDesignPanel::weatherModeChanged);
  onTurnedOn(settings_.rssFeedEnabled, &LowerThirdDesignPanel::feedModeChanged);
  onTurnedOn(settings_.videoTitleEnabled, &LowerThirdDesignPanel::videoTitleModeChanged);

  // Everything else the window shows follows the settings and the services.
  for (BoundSettingNotifier* notifier :
       {&settings_.barColorHex.notifier(), &settings_.textColorHex.notifier(), &settings_.barOpacity.notifier(),
        &settings_.textAlignmentRaw.notifier(), &settings_.scrollSpeed.notifier(), &settings_.text.notifier(),
        &settings_.weatherEnabled.notifier(), &settings_.nowPlayingEnabled.notifier(),
        &settings_.rssFeedEnabled.notifier(), &settings_.videoTitleEnabled.notifier(),
        &settings_.videoTitleText.notifier(), &settings_.lowerThirdPreviewFrozen.notifier(),
        &settings_.textShadowEnabled.notifier(), &settings_.alwaysScrollEnabled.notifier()}) {
    // refresh recomputes the whole window from the current values, so it does not matter which
    // setting changed.
    connect(notifier, &BoundSettingNotifier::changed, this, &LowerThirdDesignPanel::refresh);
  }
  // Service display texts and errors reach the status lines and the preview the same way.
  connect(&weather_, &WeatherService::displayTextChanged, this, &LowerThirdDesignPanel::refresh);
  connect(&weather_, &WeatherService::lastErrorChanged, this, &LowerThirdDesignPanel::refresh);
  connect(&nowPlaying_, &NowPlayingService::displayTextChanged, this, &LowerThirdDesignPanel::refresh);
  connect(&rss_, &RSSFeedService::displayTextChanged, this, &LowerThirdDesignPanel::refresh);
  connect(&rss_, &RSSFeedService::lastErrorChanged, this, &LowerThirdDesignPanel::refresh);
}

void LowerThirdDesignPanel::nowPlayingModeChanged() {
  settings_.weatherEnabled = false;
  settings_.rssFeedEnabled = false;
  settings_.videoTitleEnabled = false;
}

void LowerThirdDesignPanel::weatherModeChanged() {
  settings_.nowPlayingEnabled = false;
  settings_.rssFeedEnabled = false;
  settings_.videoTitleEnabled = false;
}

void LowerThirdDesignPanel::feedModeChanged() {
  settings_.nowPlayingEnabled = false;
  settings_.weatherEnabled = false;
  settings_.videoTitleEnabled = false;
}

void LowerThirdDesignPanel::videoTitleModeChanged() {
  settings_.nowPlayingEnabled = false;
  settings_.weatherEnabled = false;
  settings_.rssFeedEnabled = false;
}

void LowerThirdDesignPanel::refreshWeatherNow() {
  // Nothing happens if the service has not accepted a zip yet; the zip field's current text is not
  // read.
  if (const std::optional<QString>& zip = weather_.cachedZip()) {
    weather_.refresh(*zip);
  }
}

void LowerThirdDesignPanel::refreshFeedNow() {
  if (const std::optional<QString>& url = rss_.cachedURLString()) {
    rss_.refresh(*url);
  }
}

QString LowerThirdDesignPanel::speedLabelText(double speed) {
  // NaN and infinities show as 0; other values are truncated toward zero, so 90.9 reads 90 and
  // -12.7 reads -12.
  const double whole = std::isfinite(speed) ? std::trunc(speed) : 0;
  return QString::number(static_cast<long long>(whole)) + text(texts::kSpeedUnit);
}

LowerThirdBarPreviewView LowerThirdDesignPanel::previewBar() const {
  LowerThirdBarPreviewView view;
  // Earlier in the chain wins. A video title that is on but empty falls through, so with the feed
  // also on the feed's text shows, and with no mode on the free text does.
  const bool weather = settings_.weatherEnabled;
  const bool nowPlaying = settings_.nowPlayingEnabled;
  const bool rss = settings_.rssFeedEnabled;
  // The renderer's source order.
  if (settings_.videoTitleEnabled && !settings_.videoTitleText.value().isEmpty()) {
    view.text = settings_.videoTitleText;
  } else if (rss) {
    view.text = rss_.displayText();
  } else if (nowPlaying) {
    view.text = nowPlaying_.displayText();
  } else if (weather) {
    view.text = weather_.displayText();
  } else {
    view.text = settings_.text;
  }
  view.barColorHex = settings_.barColorHex;
  view.textColorHex = settings_.textColorHex;
  view.barOpacity = settings_.barOpacity;
  // An unrecognised raw alignment string falls back to centre.
  view.alignment = lowerThirdTextAlignmentFromRawValue(QStringView(settings_.textAlignmentRaw.value()))
                       .value_or(LowerThirdTextAlignment::center);
  view.scrollSpeed = settings_.scrollSpeed;
  view.textShadowEnabled = settings_.textShadowEnabled;
  // The preview always offers a placeholder and the bottom gradient; a feed forces scrolling
  // whatever the always-scroll setting says.
  view.placeholder = text(texts::kPreviewPlaceholder);
  view.showBottomEdgeGradient = true;
  view.alwaysScroll = rss || settings_.alwaysScrollEnabled;
  view.previewFrozen = settings_.lowerThirdPreviewFrozen;
  return view;
}

void LowerThirdDesignPanel::refresh() {
  const bool weather = settings_.weatherEnabled;
  const bool nowPlaying = settings_.nowPlayingEnabled;
  const bool rss = settings_.rssFeedEnabled;
  const bool videoTitle = settings_.videoTitleEnabled;

  nowPlayingStatus_->setText(nowPlaying_.displayText());
  // Shown only in now-playing mode, and only when there is a track text to show.
  nowPlayingStatus_->setVisible(nowPlaying && !nowPlaying_.displayText().isEmpty());

  // The zip can be edited only in weather mode, and not while now-playing or the feed is also on.
  zipField_->setEnabled(weather && !nowPlaying && !rss);
  weatherRow_->setVisible(weather);
  weatherStatus_->setText(weather_.displayText());
  // The status text is set even when the mode is off; it is a child of the weather row, so it
  // hides with the row above.
  weatherStatus_->setVisible(!weather_.displayText().isEmpty());
  weatherError_->setText(weather_.lastError().value_or(QString()));
  weatherError_->setVisible(weather && weather_.lastError().has_value());

  feedField_->setEnabled(rss);
  feedRow_->setVisible(rss);
  feedStatus_->setText(rss_.displayText());
  feedStatus_->setVisible(!rss_.displayText().isEmpty());
  feedError_->setText(rss_.lastError().value_or(QString()));
  feedError_->setVisible(rss && rss_.lastError().has_value());

  const QString& title = settings_.videoTitleText;
  videoTitleCaption_->setText(title.isEmpty() ? text(texts::kNoVideoPlaying) : text(texts::kNowShowingPrefix) + title);
  videoTitleCaption_->setVisible(videoTitle);

  {
    // Blocking the slider's signals stops this move from writing back a rounded or clamped speed:
    // a stored 300 puts the slider at 24000 but stays 300.
    const QSignalBlocker quiet(speedSlider_);
    // A non-finite stored speed puts the slider at its minimum, while the label below shows 0 for
    // it.
    const double speed = std::isfinite(settings_.scrollSpeed.value()) ? settings_.scrollSpeed.value() : kSpeedMinimum;
    speedSlider_->setValue(
        static_cast<int>(std::lround(std::clamp(speed, kSpeedMinimum, kSpeedMaximum) * kSpeedSteps)));
  }
  speedLabel_->setText(speedLabelText(settings_.scrollSpeed));

  // With a feed on, the preview already forces scrolling, so the toggle is disabled and the
  // tooltip and caption switch to the feed wording.
  alwaysScrollToggle_->setEnabled(!rss);
  alwaysScrollToggle_->setToolTip(text(rss ? texts::kAlwaysScrollHelpFeed : texts::kAlwaysScrollHelp));
  scrollCaption_->setText(text(rss                             ? texts::kScrollCaptionFeed
                               : settings_.alwaysScrollEnabled ? texts::kScrollCaptionAlways
                                                               : texts::kScrollCaptionNormal));

  // setView ignores an equal record, so a refresh that leaves the bar unchanged costs no repaint
  // and no timer change.
  preview_->setView(previewBar());
  // The window takes the size of what it shows.
  updateGeometry();
}

}  // namespace vidlark::lowerthird
