#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

#include "camera/ProcessUsage.h"
#include "platform/dispatch/Clock.h"

namespace vidlark {

// The status readout beside the camera button: frames published per second, processor use in percent of one
// core, and resident memory in mebibytes, sampled once a second. Lives on the GUI thread; the compositor counts
// frames through recordFrame(), posted to this thread after every published frame.
class PerformanceMonitor : public QObject {
  Q_OBJECT
  Q_PROPERTY(double cpuPercent READ cpuPercent NOTIFY cpuPercentChanged)
  Q_PROPERTY(double memoryMB READ memoryMB NOTIFY memoryMBChanged)
  Q_PROPERTY(double fps READ fps NOTIFY fpsChanged)

 public:
  // Intervals are measured on `clock` (steady by default); the process figures come from `usage`.
  explicit PerformanceMonitor(std::shared_ptr<const dispatch::Clock> clock = nullptr,
                              std::shared_ptr<const ProcessUsage> usage = nullptr, QObject* parent = nullptr);

  double cpuPercent() const { return cpuPercent_; }
  double memoryMB() const { return memoryMB_; }
  double fps() const { return fps_; }

  // Resets the time and processor baselines and (re)starts the one-second sampling timer. The frame count is kept,
  // so frames counted before the start fall into the first interval.
  void start();
  void recordFrame() { ++frameCounter_; }
  // One sample over the interval since the previous one; an interval of zero or less changes nothing.
  void sample();

  bool isSampling() const { return timer_.isActive(); }

 signals:
  void cpuPercentChanged(double cpuPercent);
  void memoryMBChanged(double memoryMB);
  void fpsChanged(double fps);

 private:
  std::shared_ptr<const dispatch::Clock> clock_;
  std::shared_ptr<const ProcessUsage> usage_;
  double cpuPercent_ = 0;
  double memoryMB_ = 0;
  double fps_ = 0;
  QTimer timer_;
  double lastCPUTimeSeconds_ = 0;
  std::chrono::nanoseconds lastSampleDate_;
  long long frameCounter_ = 0;
};

}  // namespace vidlark
