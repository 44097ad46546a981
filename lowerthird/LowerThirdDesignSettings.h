#pragma once

#include <QString>

#include <memory>

#include "platform/settings/BoundSetting.h"

namespace vidlark::lowerthird {

// The Lower Third Design window's seventeen stored settings, each bound to its key of the app-group suite with
// the renderer's default.
struct LowerThirdDesignSettings {
  template <typename T>
  using Bound = settings::BoundSetting<T>;

  // `suite` is the app-group suite, or the standard defaults when the suite cannot be opened.
  explicit LowerThirdDesignSettings(const std::shared_ptr<settings::SettingsStore>& suite);

  Bound<QString> barColorHex;
  Bound<QString> textColorHex;
  Bound<double> barOpacity;
  Bound<QString> textAlignmentRaw;
  Bound<double> scrollSpeed;
  Bound<QString> text;
  Bound<bool> weatherEnabled;
  Bound<QString> weatherZipCode;
  Bound<bool> nowPlayingEnabled;
  Bound<bool> rssFeedEnabled;
  Bound<QString> rssFeedURL;
  Bound<bool> videoTitleEnabled;
  Bound<QString> videoTitleText;
  Bound<bool> lowerThirdPreviewFrozen;
  Bound<bool> textShadowEnabled;
  Bound<bool> googleMeetSafeAreaEnabled;
  Bound<bool> alwaysScrollEnabled;
};

}  // namespace vidlark::lowerthird
