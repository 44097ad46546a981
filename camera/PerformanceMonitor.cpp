/*
 * Samples processor share, resident memory and frame rate once a second. The constructor ties the
 * timer to sample(), and start() sets the time and processor baselines. Each sample divides what
 * changed since the previous one by the elapsed seconds, then clears the frame count.
 */
#include "camera/PerformanceMonitor.h"

namespace vidlark {

PerformanceMonitor::PerformanceMonitor(std::shared_ptr<const dispatch::Clock> clock,
                                       std::shared_ptr<const ProcessUsage> usage, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : std::make_shared<dispatch::SteadyClock>()),
      usage_(usage ? std::move(usage) : std::make_shared<SelfProcessUsage>()),
      lastSampleDate_(clock_->now()) {
  timer_.setInterval(std::chrono::seconds(1));
  // The timer belongs to the monitor, so it stops with it.
  connect(&timer_, &QTimer::timeout, this, &PerformanceMonitor::sample);
}

void PerformanceMonitor::start() {
  lastSampleDate_ = clock_->now();
  lastCPUTimeSeconds_ = usage_->cpuTimeSeconds();
  timer_.start();
}

void PerformanceMonitor::sample() {
  const std::chrono::nanoseconds now = clock_->now();
  const double dt = std::chrono::duration<double>(now - lastSampleDate_).count();
  // A clock that has not moved would mean dividing by zero; returning early keeps the baselines
  // and the frame count for the next tick.
  if (dt <= 0) {
    return;
  }
  const double cpu = usage_->cpuTimeSeconds();
  // Processor seconds over wall seconds, as a percent of one core: 0.5 s of processor time in 1 s
  // gives 50, and two fully busy cores give 200.
  cpuPercent_ = (cpu - lastCPUTimeSeconds_) / dt * 100.0;
  lastCPUTimeSeconds_ = cpu;
  emit cpuPercentChanged(cpuPercent_);

  const std::optional<std::uint64_t> resident = usage_->residentBytes();
  memoryMB_ = resident ? static_cast<double>(*resident) / 1024.0 / 1024.0 : 0.0;
  emit memoryMBChanged(memoryMB_);

  fps_ = static_cast<double>(frameCounter_) / dt;
  emit fpsChanged(fps_);

  frameCounter_ = 0;
  lastSampleDate_ = now;
}

}  // namespace vidlark
