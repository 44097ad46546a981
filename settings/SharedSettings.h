#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "effects/VideoEffect.h"
#include "platform/settings/SettingsStore.h"
#include "settings/LowerThirdTextAlignment.h"
#include "settings/OverlayPlacement.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {

// The typed accessors of the app-group suite "group.com.wexton.Vidlark", each with its key's default and read
// rule built in, and the few setters of keys that services write. Nothing is cached: every read goes to the
// suite, so a value written by anyone is what the next read returns. Cheap to copy; safe from any thread.
//
// The keys read by the plain Boolean rule (lowerThirdEnabled, videoCameraPiPEnabled, isOverlayFullScreen,
// fancyModeEnabled, rssFeedEnabled, lowerThirdVideoTitleEnabled, weatherEnabled, nowPlayingEnabled) have no
// accessor: their readers call plainBoolean() with the key. Without a suite every read gives its default and
// every setter does nothing.
class SharedSettings {
 public:
  static constexpr const char* suiteName = "group.com.wexton.Vidlark";

  static constexpr VideoEffect defaultVideoEffect = VideoEffect::none;
  static constexpr OverlayPlacement defaultOverlayPlacement = OverlayPlacement::bottomRight;
  static constexpr OverlayPlacement defaultVideoCameraPiPPlacement = OverlayPlacement::bottomRight;
  static constexpr LowerThirdTextAlignment defaultLowerThirdTextAlignment = LowerThirdTextAlignment::center;
  static constexpr double defaultOverlayWidthFraction = 0.32;
  static constexpr double defaultVideoCameraPiPWidthFraction = 0.26;
  static constexpr double defaultLowerThirdBarOpacity = 1.0;
  static constexpr double defaultLowerThirdScrollSpeed = 90;
  static constexpr const char* defaultOverlayBorderColorHex = "188A8A";
  static constexpr const char* defaultLowerThirdBarColorHex = "188A8A";
  static constexpr const char* defaultLowerThirdTextColorHex = "FFFFFF";

  // Over the process's suite "group.com.wexton.Vidlark".
  SharedSettings();
  // Over a given store (tests, or a caller that holds the suite); null stands for a suite that cannot be opened.
  explicit SharedSettings(std::shared_ptr<settings::SettingsStore> suite);

  const std::shared_ptr<settings::SettingsStore>& suite() const { return suite_; }

  // The app-group container (holds frame.raw, frame_state.bin, overlay.png), or nothing.
  static std::optional<std::filesystem::path> containerURL();

  VideoEffect videoEffect() const;
  bool overlayImageEnabled() const;
  bool overlayBorderEnabled() const;
  QString overlayBorderColorHex() const;
  OverlayPlacement overlayPlacement() const;
  double overlayWidthFraction() const;
  OverlayPlacement videoCameraPiPPlacement() const;
  double videoCameraPiPWidthFraction() const;
  QString selectedCameraUniqueID() const;  // "" is the automatic choice
  // Every text the bar may show is cut when read, once, if it was stored longer than its limit (TextLimits: the
  // typed text and the feed ticker 2,000, the others 300): the cut text is stored back and the cut logged.
  QString lowerThirdText() const;
  QString lowerThirdBarColorHex() const;
  QString lowerThirdTextColorHex() const;
  double lowerThirdBarOpacity() const;
  LowerThirdTextAlignment lowerThirdTextAlignment() const;
  double lowerThirdScrollSpeed() const;  // pixels per second
  bool lowerThirdTextShadowEnabled() const;
  bool lowerThirdGoogleMeetSafeArea() const;
  bool lowerThirdAlwaysScroll() const;
  QString lowerThirdVideoTitleText() const;
  QString weatherDisplayText() const;
  QString nowPlayingDisplayText() const;
  QString rssFeedDisplayText() const;
  QStringList lowerThirdPresets() const;
  // The bar's text, by the first live source that is on: the video title (only when not empty), the feed text,
  // the now-playing text, the weather text (these three even when empty); else the typed text.
  QString effectiveLowerThirdText() const;

  void setOverlayPlacement(OverlayPlacement placement) const;
  void setLowerThirdVideoTitleText(const QString& text) const;
  void setWeatherDisplayText(const QString& text) const;
  void setNowPlayingDisplayText(const QString& text) const;
  void setRSSFeedDisplayText(const QString& text) const;
  // Stored as a compact JSON array of strings; an empty list stores "[]".
  void setLowerThirdPresets(const QStringList& presets) const;

  // The read rules, for the keys above and for readers of further keys.
  // string: the stored string (numbers as their text); the fallback when missing or not readable as a string.
  QString readString(const QString& key, const QString& fallback = QString()) const;
  // typed Boolean: a stored Boolean as it is; the fallback when missing or any other type.
  bool readTypedBoolean(const QString& key, bool fallback) const;
  // plain Boolean: the store's Boolean read (false when missing; numbers and "yes"/"true"-like strings convert).
  bool plainBoolean(const QString& key) const;
  // positive fraction: the double read when above 0; the fallback for 0, negatives, NaN, missing or non-numbers.
  double readPositiveFraction(const QString& key, double fallback) const;
  // present double: the fallback when missing; otherwise the double read (numbers, numeric strings, else 0).
  double readPresentDouble(const QString& key, double fallback) const;
  // JSON list: the stored bytes decoded as a JSON array of strings; empty when missing or anything else.
  QStringList readJSONList(const QString& key) const;
  // capped string: the stored string, cut to `limit` and stored back (logged as `what`) when it is longer.
  QString readCappedString(const QString& key, int limit, std::string_view what) const;

 private:
  std::shared_ptr<settings::SettingsStore> suite_;
};

}  // namespace vidlark
