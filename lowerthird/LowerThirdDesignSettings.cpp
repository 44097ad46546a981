/*
 * Binds each design setting to its key in the shared store, each with its own default value. The
 * panel reads these bound values, writes them and listens to their notifiers.
 */
#include "lowerthird/LowerThirdDesignSettings.h"

#include "settings/SharedSettings.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark::lowerthird {

namespace Key = SharedSettingsKey;

// The alignment is stored as the raw string "center", which the panel parses back into an
// alignment. The text shadow is the only switch on by default; the free text, zip code, feed URL
// and video title start empty.
LowerThirdDesignSettings::LowerThirdDesignSettings(const std::shared_ptr<settings::SettingsStore>& suite)
    : barColorHex(suite, Key::lowerThirdBarColorHex, QString::fromLatin1(SharedSettings::defaultLowerThirdBarColorHex)),
      textColorHex(suite, Key::lowerThirdTextColorHex,
                   QString::fromLatin1(SharedSettings::defaultLowerThirdTextColorHex)),
      barOpacity(suite, Key::lowerThirdBarOpacity, SharedSettings::defaultLowerThirdBarOpacity),
      textAlignmentRaw(suite, Key::lowerThirdTextAlignment, QStringLiteral("center")),
      scrollSpeed(suite, Key::lowerThirdScrollSpeed, SharedSettings::defaultLowerThirdScrollSpeed),
      text(suite, Key::lowerThirdText, QString()),
      weatherEnabled(suite, Key::weatherEnabled, false),
      weatherZipCode(suite, Key::weatherZipCode, QString()),
      nowPlayingEnabled(suite, Key::nowPlayingEnabled, false),
      rssFeedEnabled(suite, Key::rssFeedEnabled, false),
      rssFeedURL(suite, Key::rssFeedURL, QString()),
      videoTitleEnabled(suite, Key::lowerThirdVideoTitleEnabled, false),
      videoTitleText(suite, Key::lowerThirdVideoTitleText, QString()),
      lowerThirdPreviewFrozen(suite, Key::lowerThirdPreviewFrozen, false),
      textShadowEnabled(suite, Key::lowerThirdTextShadowEnabled, true),
      googleMeetSafeAreaEnabled(suite, Key::lowerThirdGoogleMeetSafeArea, false),
      alwaysScrollEnabled(suite, Key::lowerThirdAlwaysScroll, false) {}

}  // namespace vidlark::lowerthird
