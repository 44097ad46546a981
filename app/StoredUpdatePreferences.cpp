/*
 * Reads and writes the updater's two settings in a shared settings store, and treats a null store
 * like an empty one: automatic checks default to on and no last-check time is known.
 */
#include "app/StoredUpdatePreferences.h"

#include "platform/settings/SettingsStore.h"

namespace vidlark {

StoredUpdatePreferences::StoredUpdatePreferences(std::shared_ptr<settings::SettingsStore> store)
    : store_(std::move(store)) {}

bool StoredUpdatePreferences::automaticallyChecksForUpdates() const {
  const QString key = QString::fromLatin1(kAutomaticChecksKey);
  // A missing store or a missing key both count as on, so only a stored false turns automatic
  // checks off.
  return !store_ || !store_->contains(key) || store_->boolean(key);
}

std::optional<double> StoredUpdatePreferences::lastUpdateCheckTime() const {
  const QString key = QString::fromLatin1(kLastCheckTimeKey);
  if (!store_ || !store_->contains(key)) {
    return std::nullopt;
  }
  return store_->doubleValue(key);
}

void StoredUpdatePreferences::setLastUpdateCheckTime(double secondsSinceEpoch) {
  // Without a store, the time is dropped and not kept anywhere else.
  if (store_) {
    store_->setDouble(QString::fromLatin1(kLastCheckTimeKey), secondsSinceEpoch);
  }
}

}  // namespace vidlark
