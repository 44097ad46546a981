/*
 * Adapts the updater's preference interface to the shared settings store under two fixed keys,
 * reading the store on every call so values written elsewhere show at once.
 */
#pragma once

#include <memory>

#include "platform/settings/SettingsStore.h"
#include "platform/update/UpdatePreferences.h"

namespace vidlark::update {

// The updater's preferences in the application's standard store.
class StoredUpdatePreferences final : public UpdatePreferences {
 public:
  static constexpr const char* kAutomaticChecksKey = "automaticallyChecksForUpdates";
  static constexpr const char* kLastCheckKey = "lastUpdateCheckTime";

  explicit StoredUpdatePreferences(std::shared_ptr<settings::SettingsStore> store) : store_(std::move(store)) {}

  // On unless the user switched it off.
  bool automaticallyChecksForUpdates() const override {
    // An absent key counts as on, so a fresh install checks automatically; only a stored false
    // turns checks off.
    return !store_->contains(kAutomaticChecksKey) || store_->boolean(kAutomaticChecksKey);
  }
  std::optional<double> lastUpdateCheckTime() const override {
    // No stored time means never checked, which is kept distinct from a stored zero.
    if (!store_->contains(kLastCheckKey)) {
      return std::nullopt;
    }
    return store_->doubleValue(kLastCheckKey);
  }
  void setLastUpdateCheckTime(double secondsSinceEpoch) override {
    store_->setDouble(kLastCheckKey, secondsSinceEpoch);
  }

 private:
  std::shared_ptr<settings::SettingsStore> store_;
};

}  // namespace vidlark::update
