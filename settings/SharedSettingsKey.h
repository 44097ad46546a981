/*
 * Names the stored values: each constant is the exact string a value is stored under, either in
 * the app-group suite or, for the second namespace, in the standard defaults. Readers and writers
 * meet only through these strings. Changing one therefore leaves every value stored under the old
 * name unread, and its reader falls back to its default. The constants are inline, so every
 * translation unit shares one object without a separate definition.
 */
#pragma once

#include <QString>

namespace vidlark {

// The keys of the app-group suite "group.com.wexton.Vidlark", where every setting the renderer needs lives.
namespace SharedSettingsKey {
// SharedSettings keeps VideoEffect::none as this key's default.
inline const QString videoEffect = QStringLiteral("videoEffect");
inline const QString overlayImageEnabled = QStringLiteral("overlayImageEnabled");
inline const QString overlayBorderEnabled = QStringLiteral("overlayBorderEnabled");
inline const QString overlayBorderColorHex = QStringLiteral("overlayBorderColorHex");
inline const QString overlayPlacement = QStringLiteral("overlayPlacement");
inline const QString overlayWidthFraction = QStringLiteral("overlayWidthFraction");
inline const QString overlaySavedWidthFraction = QStringLiteral("overlaySavedWidthFraction");
// This key and the other on/off keys without an accessor are read with plainBoolean(), so a
// missing key reads false.
inline const QString isOverlayFullScreen = QStringLiteral("isOverlayFullScreen");
inline const QString fancyModeEnabled = QStringLiteral("fancyModeEnabled");
inline const QString videoCameraPiPEnabled = QStringLiteral("videoCameraPiPEnabled");
inline const QString videoCameraPiPPlacement = QStringLiteral("videoCameraPiPPlacement");
inline const QString videoCameraPiPWidthFraction = QStringLiteral("videoCameraPiPWidthFraction");
// An empty string here means the automatic camera choice.
inline const QString selectedCameraUniqueID = QStringLiteral("selectedCameraUniqueID");
inline const QString lowerThirdEnabled = QStringLiteral("lowerThirdEnabled");
// Capped at 2,000 code units on read; a longer stored text is cut and written back, so it is cut
// only once.
inline const QString lowerThirdText = QStringLiteral("lowerThirdText");
inline const QString lowerThirdBarColorHex = QStringLiteral("lowerThirdBarColorHex");
inline const QString lowerThirdTextColorHex = QStringLiteral("lowerThirdTextColorHex");
inline const QString lowerThirdBarOpacity = QStringLiteral("lowerThirdBarOpacity");
inline const QString lowerThirdTextAlignment = QStringLiteral("lowerThirdTextAlignment");
inline const QString lowerThirdScrollSpeed = QStringLiteral("lowerThirdScrollSpeed");
inline const QString lowerThirdTextShadowEnabled = QStringLiteral("lowerThirdTextShadowEnabled");
inline const QString lowerThirdGoogleMeetSafeArea = QStringLiteral("lowerThirdGoogleMeetSafeArea");
inline const QString lowerThirdAlwaysScroll = QStringLiteral("lowerThirdAlwaysScroll");
// When this switch is on, the title leads effectiveLowerThirdText() only if it is not empty. After
// it come the feed, now-playing and weather texts, in that order, which win even when empty.
inline const QString lowerThirdVideoTitleEnabled = QStringLiteral("lowerThirdVideoTitleEnabled");
inline const QString lowerThirdVideoTitleText = QStringLiteral("lowerThirdVideoTitleText");
inline const QString weatherEnabled = QStringLiteral("weatherEnabled");
inline const QString nowPlayingEnabled = QStringLiteral("nowPlayingEnabled");
inline const QString rssFeedEnabled = QStringLiteral("rssFeedEnabled");
// Services write these display texts through the setters. On read, weather, now-playing and title
// texts are cut to 300 code units and the feed text to 2,000.
inline const QString weatherDisplayText = QStringLiteral("weatherDisplayText");
inline const QString nowPlayingDisplayText = QStringLiteral("nowPlayingDisplayText");
inline const QString rssFeedDisplayText = QStringLiteral("rssFeedDisplayText");
// Holds a compact JSON array of strings; anything else reads as an empty list.
inline const QString lowerThirdPresets = QStringLiteral("lowerThirdPresets");
// Keys of the same suite that belong to the features using them.
inline const QString videoPlaybackVolume = QStringLiteral("videoPlaybackVolume");
inline const QString libraryAllItemsExpanded = QStringLiteral("libraryAllItemsExpanded");
inline const QString libraryCollapsedFolderIDs = QStringLiteral("libraryCollapsedFolderIDs");
inline const QString weatherZipCode = QStringLiteral("weatherZipCode");
inline const QString rssFeedURL = QStringLiteral("rssFeedURL");
inline const QString lowerThirdPreviewFrozen = QStringLiteral("lowerThirdPreviewFrozen");
}  // namespace SharedSettingsKey

// The window-only keys of the standard defaults (settings::SettingsStore::standard()), not of the suite.
namespace StandardDefaultsKey {
// These live in the standard defaults, not the suite, so a reader of the suite never sees them.
inline const QString appearanceIsDark = QStringLiteral("appearanceIsDark");
inline const QString hasAttemptedInitialActivation = QStringLiteral("hasAttemptedInitialActivation");
inline const QString hasSeenOnboarding = QStringLiteral("hasSeenOnboarding");
inline const QString showEffectPreview = QStringLiteral("showEffectPreview");
// Where the user last left the main window: its client area as "x,y,width,height".
inline const QString mainWindowFrame = QStringLiteral("mainWindowFrame");
}  // namespace StandardDefaultsKey

}  // namespace vidlark
