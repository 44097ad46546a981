#pragma once

#include <QWidget>

#include <memory>

#include "lowerthird/LowerThirdBarPreviewView.h"
#include "lowerthird/LowerThirdDesignSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vidlark::lowerthird {

class LowerThirdBarPreviewWidget;
class NowPlayingService;
class RSSFeedService;
class WeatherService;

// The content of the "Lower Third Design" window: the only place where a live-data mode of the bar is switched on
// (now playing, weather, RSS headlines or the playing video's title, which switch each other off), the scrolling
// settings, the video-call adjustment and a live preview of the bar. It keeps nothing of its own: every control
// writes its setting at once, and the services learn of a change only through the main window's handlers. Apart
// from the two "Refresh Now" buttons it never calls a service.
class LowerThirdDesignPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 360;
  static constexpr int kHeight = 580;
  static constexpr int kPreviewRowHeight = 130;
  static constexpr double kPreviewBarHeight = 46.5;
  static constexpr double kSpeedMinimum = 30;
  static constexpr double kSpeedMaximum = 240;
  // The slider's steps per point per second: fine enough to be continuous.
  static constexpr int kSpeedSteps = 100;

  // `suite` is the app-group suite, or the standard defaults when the suite cannot be opened.
  LowerThirdDesignPanel(WeatherService& weather, NowPlayingService& nowPlaying, RSSFeedService& rss,
                        const std::shared_ptr<settings::SettingsStore>& suite, QWidget* parent = nullptr);
  ~LowerThirdDesignPanel() override;

  LowerThirdDesignSettings& storedSettings() { return settings_; }

  // The preview's record, from the stored settings and the services.
  LowerThirdBarPreviewView previewBar() const;

  // The speed label's text: the whole-number part of the speed and " pt/s".
  static QString speedLabelText(double speed);

  // The two "Refresh Now" actions: refresh what the service last accepted, or nothing.
  void refreshWeatherNow();
  void refreshFeedNow();

  // The controls, for the window's tests.
  LowerThirdBarPreviewWidget* preview() const { return preview_; }
  QCheckBox* nowPlayingToggle() const { return nowPlayingToggle_; }
  QLabel* nowPlayingStatus() const { return nowPlayingStatus_; }
  QCheckBox* weatherToggle() const { return weatherToggle_; }
  QLineEdit* zipField() const { return zipField_; }
  QWidget* weatherRow() const { return weatherRow_; }
  QPushButton* weatherRefreshButton() const { return weatherRefresh_; }
  QLabel* weatherStatus() const { return weatherStatus_; }
  QLabel* weatherError() const { return weatherError_; }
  QCheckBox* feedToggle() const { return feedToggle_; }
  QLineEdit* feedField() const { return feedField_; }
  QWidget* feedRow() const { return feedRow_; }
  QPushButton* feedRefreshButton() const { return feedRefresh_; }
  QLabel* feedStatus() const { return feedStatus_; }
  QLabel* feedError() const { return feedError_; }
  QCheckBox* videoTitleToggle() const { return videoTitleToggle_; }
  QLabel* videoTitleCaption() const { return videoTitleCaption_; }
  QSlider* speedSlider() const { return speedSlider_; }
  QLabel* speedLabel() const { return speedLabel_; }
  QCheckBox* alwaysScrollToggle() const { return alwaysScrollToggle_; }
  QLabel* scrollCaption() const { return scrollCaption_; }
  QCheckBox* freezeToggle() const { return freezeToggle_; }
  QCheckBox* safeAreaToggle() const { return safeAreaToggle_; }

 private:
  // The mode rules: a mode turned on turns the other three off, in this order.
  void nowPlayingModeChanged();
  void weatherModeChanged();
  void feedModeChanged();
  void videoTitleModeChanged();

  QWidget* buildPreviewSection();
  QWidget* buildContentSection();
  QWidget* buildScrollingSection();
  QWidget* buildVideoCallSection();
  void connectSettings();
  void refresh();

  WeatherService& weather_;
  NowPlayingService& nowPlaying_;
  RSSFeedService& rss_;
  LowerThirdDesignSettings settings_;

  LowerThirdBarPreviewWidget* preview_ = nullptr;
  QCheckBox* nowPlayingToggle_ = nullptr;
  QLabel* nowPlayingStatus_ = nullptr;
  QCheckBox* weatherToggle_ = nullptr;
  QLineEdit* zipField_ = nullptr;
  QWidget* weatherRow_ = nullptr;
  QPushButton* weatherRefresh_ = nullptr;
  QLabel* weatherStatus_ = nullptr;
  QLabel* weatherError_ = nullptr;
  QCheckBox* feedToggle_ = nullptr;
  QLineEdit* feedField_ = nullptr;
  QWidget* feedRow_ = nullptr;
  QPushButton* feedRefresh_ = nullptr;
  QLabel* feedStatus_ = nullptr;
  QLabel* feedError_ = nullptr;
  QCheckBox* videoTitleToggle_ = nullptr;
  QLabel* videoTitleCaption_ = nullptr;
  QSlider* speedSlider_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QCheckBox* alwaysScrollToggle_ = nullptr;
  QLabel* scrollCaption_ = nullptr;
  QCheckBox* freezeToggle_ = nullptr;
  QCheckBox* safeAreaToggle_ = nullptr;
};

}  // namespace vidlark::lowerthird
