#include "lowerthird/NowPlayingService.h"

namespace vidlark::lowerthird {

NowPlayingService::NowPlayingService(SharedSettings settings, QDBusConnection bus, TimerScheduler& timers,
                                     std::chrono::milliseconds callTimeout, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      timers_(timers),
      reader_(std::move(bus), callTimeout),
      displayText_(settings_.nowPlayingDisplayText()) {}

NowPlayingService::~NowPlayingService() = default;

void NowPlayingService::update(bool enabled) {
  if (!enabled) {
    timer_.reset();
    return;
  }
  if (!timer_) {
    start();
  }
}

void NowPlayingService::start() {
  timer_.reset();
  poll();
  timer_ = timers_.scheduleRepeating(kPollInterval, [this] { poll(); });
}

void NowPlayingService::poll() {
  if (pollInFlight_) {
    return;
  }
  pollInFlight_ = true;
  // The reader belongs to this object, so its answer never outlives the service.
  reader_.currentTrackText([this](const QString& line) {
    pollInFlight_ = false;
    publish(line);
  });
}

void NowPlayingService::publish(const QString& line) {
  if (displayText_ != line) {
    displayText_ = line;
    emit displayTextChanged(displayText_);
  }
  // The empty line is stored too, so the bar's now-playing text empties when playback stops.
  settings_.setNowPlayingDisplayText(line);
}

}  // namespace vidlark::lowerthird
