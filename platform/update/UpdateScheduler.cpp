/*
 * Decides when automatic update checks run. start() runs one at once if the preference allows,
 * then starts an hourly timer; each poll() runs another once a full day has passed since the
 * stored time of the last check.
 */
#include "platform/update/UpdateScheduler.h"

namespace vidlark::update {

UpdateScheduler::UpdateScheduler(UpdatePreferences& preferences, Now now, std::function<void()> runCheck,
                                 QObject* parent)
    : QObject(parent), preferences_(preferences), now_(std::move(now)), runCheck_(std::move(runCheck)) {
  timer_.setInterval(std::chrono::hours(1));
  connect(&timer_, &QTimer::timeout, this, &UpdateScheduler::poll);
}

void UpdateScheduler::start() {
  if (preferences_.automaticallyChecksForUpdates()) {
    runCheck_();
  }
  timer_.start();
}

void UpdateScheduler::poll() {
  if (!preferences_.automaticallyChecksForUpdates()) {
    return;
  }
  const auto last = preferences_.lastUpdateCheckTime();
  const double now = now_();
  // A last check in the future (clock set back) counts as due, so checks never stop.
  if (!last || now - *last >= kInterval || now < *last) {
    runCheck_();
  }
}

// Without this call the stored time never moves, so every hourly poll would start yet another
// check.
void UpdateScheduler::recordCheck() {
  preferences_.setLastUpdateCheckTime(now_());
}

}  // namespace vidlark::update
