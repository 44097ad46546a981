#pragma once

#include <optional>

namespace vidlark::update {

// The updater's two stored preferences, kept in the application's standard store by whoever owns the updater.
class UpdatePreferences {
 public:
  virtual ~UpdatePreferences() = default;
  // Whether checks run by themselves at launch and once a day (default on).
  virtual bool automaticallyChecksForUpdates() const = 0;
  // When the last check finished, in seconds since the Unix epoch; nothing before the first.
  virtual std::optional<double> lastUpdateCheckTime() const = 0;
  virtual void setLastUpdateCheckTime(double secondsSinceEpoch) = 0;
};

}  // namespace vidlark::update
