#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

#include "platform/update/UpdatePreferences.h"

namespace vidlark::update {

// Runs the automatic checks: one at launch and then one whenever a day has passed since the last, while the
// preference allows it. The wall clock is a seam; poll() is what the hourly timer calls.
class UpdateScheduler : public QObject {
  Q_OBJECT

 public:
  using Now = std::function<double()>;  // seconds since the Unix epoch
  static constexpr double kInterval = 24 * 3600;

  UpdateScheduler(UpdatePreferences& preferences, Now now, std::function<void()> runCheck, QObject* parent = nullptr);

  // The launch check, then the hourly timer.
  void start();
  // Starts a check when one is due: automatic checks on and a day since the last (or none yet).
  void poll();
  // Called by the owner when any check, automatic or manual, has finished.
  void recordCheck();

 private:
  UpdatePreferences& preferences_;
  Now now_;
  std::function<void()> runCheck_;
  QTimer timer_;
};

}  // namespace vidlark::update
