/*
 * Builds the main window's bound settings from two stores. The dark-mode, initial-activation,
 * onboarding and effect-preview flags bind to the standard store. Every other field binds to the
 * suite store, or to the standard store when the suite pointer is null. Each field is given its
 * key and a fallback value. The constructor only binds, and all later reading and writing goes
 * through the fields themselves.
 */
#include "mainwindow/ContentViewSettings.h"

#include "settings/SharedSettings.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark::mainwindow {
namespace {

using Keys = SharedSettings;
namespace Key = SharedSettingsKey;
namespace Standard = StandardDefaultsKey;

// Picks the store for a suite-side field: the suite when its pointer is non-null, otherwise the
// standard store. When both are null the result is null.
std::shared_ptr<settings::SettingsStore> suiteOr(const std::shared_ptr<settings::SettingsStore>& suite,
                                                 const std::shared_ptr<settings::SettingsStore>& standard) {
  return suite ? suite : standard;
}

// Turns a Latin-1 C string, such as the default colour constants, into a QString. A byte above 127
// becomes the Latin-1 character of that code and is not read as UTF-8.
QString text(const char* value) {
  return QString::fromLatin1(value);
}

}  // namespace

// The initialiser list follows the members' declaration order in the header, which is the order in
// which they are initialised. suiteOr is evaluated for each suite-side field, so a null suite
// moves all of them to the standard store together. The alignment, placement and effect fields
// hold raw strings with the fallbacks "center", "bottomRight" and "none".
ContentViewSettings::ContentViewSettings(const std::shared_ptr<settings::SettingsStore>& standard,
                                         const std::shared_ptr<settings::SettingsStore>& suite)
    : isDarkMode(standard, Standard::appearanceIsDark, false),
      hasAttemptedInitialActivation(standard, Standard::hasAttemptedInitialActivation, false),
      hasSeenOnboarding(standard, Standard::hasSeenOnboarding, false),
      borderColorHex(suiteOr(suite, standard), Key::overlayBorderColorHex, text(Keys::defaultOverlayBorderColorHex)),
      borderEnabled(suiteOr(suite, standard), Key::overlayBorderEnabled, true),
      selectedCameraID(suiteOr(suite, standard), Key::selectedCameraUniqueID, QString()),
      lowerThirdEnabled(suiteOr(suite, standard), Key::lowerThirdEnabled, false),
      lowerThirdText(suiteOr(suite, standard), Key::lowerThirdText, QString()),
      lowerThirdBarColorHex(suiteOr(suite, standard), Key::lowerThirdBarColorHex,
                            text(Keys::defaultLowerThirdBarColorHex)),
      lowerThirdTextColorHex(suiteOr(suite, standard), Key::lowerThirdTextColorHex,
                             text(Keys::defaultLowerThirdTextColorHex)),
      lowerThirdBarOpacity(suiteOr(suite, standard), Key::lowerThirdBarOpacity, Keys::defaultLowerThirdBarOpacity),
      lowerThirdTextAlignmentRaw(suiteOr(suite, standard), Key::lowerThirdTextAlignment, QStringLiteral("center")),
      lowerThirdScrollSpeed(suiteOr(suite, standard), Key::lowerThirdScrollSpeed, Keys::defaultLowerThirdScrollSpeed),
      lowerThirdTextShadowEnabled(suiteOr(suite, standard), Key::lowerThirdTextShadowEnabled, true),
      lowerThirdGoogleMeetSafeAreaEnabled(suiteOr(suite, standard), Key::lowerThirdGoogleMeetSafeArea, false),
      lowerThirdAlwaysScrollEnabled(suiteOr(suite, standard), Key::lowerThirdAlwaysScroll, false),
      weatherEnabled(suiteOr(suite, standard), Key::weatherEnabled, false),
      weatherZipCode(suiteOr(suite, standard), Key::weatherZipCode, QString()),
      nowPlayingEnabled(suiteOr(suite, standard), Key::nowPlayingEnabled, false),
      rssFeedEnabled(suiteOr(suite, standard), Key::rssFeedEnabled, false),
      rssFeedURL(suiteOr(suite, standard), Key::rssFeedURL, QString()),
      videoTitleEnabled(suiteOr(suite, standard), Key::lowerThirdVideoTitleEnabled, false),
      videoTitleText(suiteOr(suite, standard), Key::lowerThirdVideoTitleText, QString()),
      videoCameraPiPEnabled(suiteOr(suite, standard), Key::videoCameraPiPEnabled, false),
      videoCameraPiPPlacementRaw(suiteOr(suite, standard), Key::videoCameraPiPPlacement, QStringLiteral("bottomRight")),
      videoCameraPiPWidthFraction(suiteOr(suite, standard), Key::videoCameraPiPWidthFraction,
                                  Keys::defaultVideoCameraPiPWidthFraction),
      lowerThirdPreviewFrozen(suiteOr(suite, standard), Key::lowerThirdPreviewFrozen, false),
      videoEffectRaw(suiteOr(suite, standard), Key::videoEffect, QStringLiteral("none")),
      showEffectPreview(standard, Standard::showEffectPreview, true),
      fancyModeEnabled(suiteOr(suite, standard), Key::fancyModeEnabled, false),
      overlayImageEnabled(suiteOr(suite, standard), Key::overlayImageEnabled, true) {}

}  // namespace vidlark::mainwindow
