/*
 * Declares the updater preferences backed by the application's settings store, together with the
 * two key names the values are saved under.
 */
#pragma once

#include <memory>

#include "platform/update/UpdatePreferences.h"

namespace vidlark {
namespace settings {
class SettingsStore;
}

// The updater's preferences in the application's standard store.
class StoredUpdatePreferences final : public update::UpdatePreferences {
 public:
  // The reads and writes share these keys; renaming either one leaves values saved under the old
  // name unread.
  static constexpr const char* kAutomaticChecksKey = "automaticallyChecksForUpdates";
  static constexpr const char* kLastCheckTimeKey = "lastUpdateCheckTime";

  explicit StoredUpdatePreferences(std::shared_ptr<settings::SettingsStore> store);

  bool automaticallyChecksForUpdates() const override;
  std::optional<double> lastUpdateCheckTime() const override;
  void setLastUpdateCheckTime(double secondsSinceEpoch) override;

 private:
  // Shared, and it may be null; each method then falls back to its default.
  std::shared_ptr<settings::SettingsStore> store_;
};

}  // namespace vidlark
