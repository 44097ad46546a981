#pragma once

#include <QString>

#include <memory>

#include "platform/settings/BoundSetting.h"

namespace vidlark::mainwindow {

// The main window's stored settings, each bound to its key: the window-only ones on the application's standard
// defaults, the rest on the app-group suite (on the standard defaults when the suite cannot be opened). The
// defaults are those of the renderer's readers, so the window and the renderer agree on a key never written.
// Sections of the window read and write these fields by name and connect to their notifiers.
struct ContentViewSettings {
  template <typename T>
  using Bound = settings::BoundSetting<T>;

  ContentViewSettings(const std::shared_ptr<settings::SettingsStore>& standard,
                      const std::shared_ptr<settings::SettingsStore>& suite);

  Bound<bool> isDarkMode;
  Bound<bool> hasAttemptedInitialActivation;
  Bound<bool> hasSeenOnboarding;
  Bound<QString> borderColorHex;
  Bound<bool> borderEnabled;
  Bound<QString> selectedCameraID;
  Bound<bool> lowerThirdEnabled;
  Bound<QString> lowerThirdText;
  Bound<QString> lowerThirdBarColorHex;
  Bound<QString> lowerThirdTextColorHex;
  Bound<double> lowerThirdBarOpacity;
  Bound<QString> lowerThirdTextAlignmentRaw;
  Bound<double> lowerThirdScrollSpeed;
  Bound<bool> lowerThirdTextShadowEnabled;
  Bound<bool> lowerThirdGoogleMeetSafeAreaEnabled;
  Bound<bool> lowerThirdAlwaysScrollEnabled;
  Bound<bool> weatherEnabled;
  Bound<QString> weatherZipCode;
  Bound<bool> nowPlayingEnabled;
  Bound<bool> rssFeedEnabled;
  Bound<QString> rssFeedURL;
  Bound<bool> videoTitleEnabled;
  Bound<QString> videoTitleText;
  Bound<bool> videoCameraPiPEnabled;
  Bound<QString> videoCameraPiPPlacementRaw;
  Bound<double> videoCameraPiPWidthFraction;
  Bound<bool> lowerThirdPreviewFrozen;
  Bound<QString> videoEffectRaw;
  Bound<bool> showEffectPreview;
  Bound<bool> fancyModeEnabled;
  Bound<bool> overlayImageEnabled;
  // The sidebar's two stored settings are kept by the sidebar's own state object.
};

}  // namespace vidlark::mainwindow
