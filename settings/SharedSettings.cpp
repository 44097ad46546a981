/*
 * Reads and writes the app's shared settings in one SettingsStore suite, turning absent, wrongly
 * typed or invalid stored values into each setting's default. A few private readers hold the
 * rules: strings fall back only when absent, typed booleans need a real bool, fractions must be
 * positive, other doubles count whenever the key exists, lists must be a JSON array of strings,
 * and enums must match a raw name. Long stored texts are cut and written back when read.
 */
#include "settings/SharedSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "settings/TextLimits.h"
#include "shared/SharedContainer.h"

namespace vidlark {

// suite_ may be null; the readers below then return their fallbacks and the setters do nothing.
SharedSettings::SharedSettings() : suite_(settings::SettingsStore::suite(QString::fromLatin1(suiteName))) {}

SharedSettings::SharedSettings(std::shared_ptr<settings::SettingsStore> suite) : suite_(std::move(suite)) {}

std::optional<std::filesystem::path> SharedSettings::containerURL() {
  return SharedContainer::containerURL();
}

QString SharedSettings::readString(const QString& key, const QString& fallback) const {
  if (!suite_) {
    return fallback;
  }
  // A stored string wins even when it is empty; only an absent value gives the fallback.
  return suite_->string(key).value_or(fallback);
}

bool SharedSettings::readTypedBoolean(const QString& key, bool fallback) const {
  if (!suite_) {
    return fallback;
  }
  // Only a stored bool counts: a string "true" or a number 1 gives the fallback.
  const auto value = suite_->object(key);
  if (value) {
    if (const bool* flag = std::get_if<bool>(&*value)) {
      return *flag;
    }
  }
  return fallback;
}

bool SharedSettings::plainBoolean(const QString& key) const {
  // Unlike readTypedBoolean, this uses the store's own boolean conversion, and is false when there
  // is no suite.
  return suite_ && suite_->boolean(key);
}

double SharedSettings::readPositiveFraction(const QString& key, double fallback) const {
  if (!suite_) {
    return fallback;
  }
  const double value = suite_->doubleValue(key);
  // For example, 0.25 is kept, while 0 or -0.1 gives the fallback.
  return value > 0 ? value : fallback;  // NaN compares false
}

double SharedSettings::readPresentDouble(const QString& key, double fallback) const {
  // Unlike readPositiveFraction, any present value is returned as it is, including 0 or a negative
  // number; only an absent key gives the fallback.
  if (!suite_ || !suite_->contains(key)) {
    return fallback;
  }
  return suite_->doubleValue(key);
}

QStringList SharedSettings::readJSONList(const QString& key) const {
  if (!suite_) {
    return {};
  }
  const auto bytes = suite_->data(key);
  if (!bytes) {
    return {};
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
  // A parse error or a top level that is not an array gives an empty list.
  if (error.error != QJsonParseError::NoError || !document.isArray()) {
    return {};
  }
  QStringList list;
  for (const QJsonValue& element : document.array()) {
    // One element that is not a string discards the whole list: ["a", 2] gives an empty list.
    if (!element.isString()) {
      return {};
    }
    list << element.toString();
  }
  return list;
}

VideoEffect SharedSettings::videoEffect() const {
  // An unknown raw name falls back to the default just as a missing one does; the placement and
  // alignment getters below follow the same pattern.
  const auto raw = suite_ ? suite_->string(SharedSettingsKey::videoEffect) : std::nullopt;
  return raw ? videoEffectFromRawValue(QStringView(*raw)).value_or(defaultVideoEffect) : defaultVideoEffect;
}

bool SharedSettings::overlayImageEnabled() const {
  return readTypedBoolean(SharedSettingsKey::overlayImageEnabled, true);
}

bool SharedSettings::overlayBorderEnabled() const {
  return readTypedBoolean(SharedSettingsKey::overlayBorderEnabled, true);
}

QString SharedSettings::overlayBorderColorHex() const {
  return readString(SharedSettingsKey::overlayBorderColorHex, QString::fromLatin1(defaultOverlayBorderColorHex));
}

OverlayPlacement SharedSettings::overlayPlacement() const {
  const auto raw = suite_ ? suite_->string(SharedSettingsKey::overlayPlacement) : std::nullopt;
  return raw ? overlayPlacementFromRawValue(QStringView(*raw)).value_or(defaultOverlayPlacement)
             : defaultOverlayPlacement;
}

double SharedSettings::overlayWidthFraction() const {
  return readPositiveFraction(SharedSettingsKey::overlayWidthFraction, defaultOverlayWidthFraction);
}

// Uses the same corner names as overlayPlacement, but its own key and default.
OverlayPlacement SharedSettings::videoCameraPiPPlacement() const {
  const auto raw = suite_ ? suite_->string(SharedSettingsKey::videoCameraPiPPlacement) : std::nullopt;
  return raw ? overlayPlacementFromRawValue(QStringView(*raw)).value_or(defaultVideoCameraPiPPlacement)
             : defaultVideoCameraPiPPlacement;
}

double SharedSettings::videoCameraPiPWidthFraction() const {
  return readPositiveFraction(SharedSettingsKey::videoCameraPiPWidthFraction, defaultVideoCameraPiPWidthFraction);
}

QString SharedSettings::selectedCameraUniqueID() const {
  return readString(SharedSettingsKey::selectedCameraUniqueID);
}

QString SharedSettings::readCappedString(const QString& key, int limit, std::string_view what) const {
  QString text = readString(key);
  // A text stored longer than its source gives (by an older build, another program or by hand) is cut once, here,
  // so that the bar never lays out more than it can show.
  if (auto cut = cutLongStoredText(text, limit, what)) {
    // Writing the cut text back means later reads get the shortened text straight from the store.
    suite_->setString(key, *cut);
    return *cut;
  }
  return text;
}

QString SharedSettings::lowerThirdText() const {
  return readCappedString(SharedSettingsKey::lowerThirdText, TextLimits::typedText, "lower-third text");
}

QString SharedSettings::lowerThirdBarColorHex() const {
  return readString(SharedSettingsKey::lowerThirdBarColorHex, QString::fromLatin1(defaultLowerThirdBarColorHex));
}

QString SharedSettings::lowerThirdTextColorHex() const {
  return readString(SharedSettingsKey::lowerThirdTextColorHex, QString::fromLatin1(defaultLowerThirdTextColorHex));
}

double SharedSettings::lowerThirdBarOpacity() const {
  // A stored 0 is kept here, unlike the width fractions, which must be positive.
  return readPresentDouble(SharedSettingsKey::lowerThirdBarOpacity, defaultLowerThirdBarOpacity);
}

LowerThirdTextAlignment SharedSettings::lowerThirdTextAlignment() const {
  const auto raw = suite_ ? suite_->string(SharedSettingsKey::lowerThirdTextAlignment) : std::nullopt;
  return raw ? lowerThirdTextAlignmentFromRawValue(QStringView(*raw)).value_or(defaultLowerThirdTextAlignment)
             : defaultLowerThirdTextAlignment;
}

double SharedSettings::lowerThirdScrollSpeed() const {
  return readPresentDouble(SharedSettingsKey::lowerThirdScrollSpeed, defaultLowerThirdScrollSpeed);
}

bool SharedSettings::lowerThirdTextShadowEnabled() const {
  return readTypedBoolean(SharedSettingsKey::lowerThirdTextShadowEnabled, true);
}

// Off by default, as lowerThirdAlwaysScroll is; the shadow and overlay flags above default to on.
bool SharedSettings::lowerThirdGoogleMeetSafeArea() const {
  return readTypedBoolean(SharedSettingsKey::lowerThirdGoogleMeetSafeArea, false);
}

bool SharedSettings::lowerThirdAlwaysScroll() const {
  return readTypedBoolean(SharedSettingsKey::lowerThirdAlwaysScroll, false);
}

QString SharedSettings::lowerThirdVideoTitleText() const {
  return readCappedString(SharedSettingsKey::lowerThirdVideoTitleText, TextLimits::title, "video title");
}

QString SharedSettings::weatherDisplayText() const {
  return readCappedString(SharedSettingsKey::weatherDisplayText, TextLimits::title, "weather text");
}

QString SharedSettings::nowPlayingDisplayText() const {
  return readCappedString(SharedSettingsKey::nowPlayingDisplayText, TextLimits::title, "now-playing text");
}

QString SharedSettings::rssFeedDisplayText() const {
  return readCappedString(SharedSettingsKey::rssFeedDisplayText, TextLimits::ticker, "feed ticker");
}

QStringList SharedSettings::lowerThirdPresets() const {
  return readJSONList(SharedSettingsKey::lowerThirdPresets);
}

// Chooses the bar text by priority: a non-empty video title when its flag is on, then the feed
// ticker, the now-playing text, the weather text, and finally the typed text. With the title flag
// on but the title empty and weather on, the weather text is shown. The feed, now-playing and
// weather texts are returned even when they are empty.
QString SharedSettings::effectiveLowerThirdText() const {
  // The source flags use plainBoolean rather than the typed reader, so any value the store
  // converts to true turns them on.
  if (plainBoolean(SharedSettingsKey::lowerThirdVideoTitleEnabled)) {
    QString title = lowerThirdVideoTitleText();
    if (!title.isEmpty()) {
      return title;
    }
  }
  if (plainBoolean(SharedSettingsKey::rssFeedEnabled)) {
    return rssFeedDisplayText();
  }
  if (plainBoolean(SharedSettingsKey::nowPlayingEnabled)) {
    return nowPlayingDisplayText();
  }
  if (plainBoolean(SharedSettingsKey::weatherEnabled)) {
    return weatherDisplayText();
  }
  return lowerThirdText();
}

void SharedSettings::setOverlayPlacement(OverlayPlacement placement) const {
  if (suite_) {
    // The raw names are ASCII literals, so the Latin-1 conversion keeps them exactly.
    const std::string_view raw = rawValue(placement);
    suite_->setString(SharedSettingsKey::overlayPlacement,
                      QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
  }
}

// The text is stored as given; the length cap applies only when it is read back through
// readCappedString.
void SharedSettings::setLowerThirdVideoTitleText(const QString& text) const {
  if (suite_) {
    suite_->setString(SharedSettingsKey::lowerThirdVideoTitleText, text);
  }
}

void SharedSettings::setWeatherDisplayText(const QString& text) const {
  if (suite_) {
    suite_->setString(SharedSettingsKey::weatherDisplayText, text);
  }
}

void SharedSettings::setNowPlayingDisplayText(const QString& text) const {
  if (suite_) {
    suite_->setString(SharedSettingsKey::nowPlayingDisplayText, text);
  }
}

void SharedSettings::setRSSFeedDisplayText(const QString& text) const {
  if (suite_) {
    suite_->setString(SharedSettingsKey::rssFeedDisplayText, text);
  }
}

void SharedSettings::setLowerThirdPresets(const QStringList& presets) const {
  if (suite_) {
    // Stored as a compact JSON array of strings, the shape readJSONList accepts: the list A, B is
    // stored as ["A","B"].
    suite_->setData(SharedSettingsKey::lowerThirdPresets,
                    QJsonDocument(QJsonArray::fromStringList(presets)).toJson(QJsonDocument::Compact));
  }
}

}  // namespace vidlark
