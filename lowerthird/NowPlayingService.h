#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

#include "lowerthird/MprisTrackReader.h"
#include "lowerthird/TimerScheduler.h"
#include "settings/SharedSettings.h"

namespace vidlark::lowerthird {

// Shows the track a media player is playing: while now-playing mode is on it asks the players every 4 seconds
// (MprisTrackReader), publishes the line ("🎵 title — artist", or the empty text when nothing plays) to the windows
// and stores it for the renderer. It has no error state: every failure counts as nothing playing.
// Lives on the GUI thread; the bus calls never block it.
class NowPlayingService : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kPollInterval{4};

  NowPlayingService(SharedSettings settings, QDBusConnection bus, TimerScheduler& timers,
                    std::chrono::milliseconds callTimeout = std::chrono::seconds(2), QObject* parent = nullptr);
  ~NowPlayingService() override;

  const QString& displayText() const { return displayText_; }
  bool isRunning() const { return timer_ != nullptr; }

  // The now-playing switch: on starts polling with a poll at once (unless already polling), off goes idle.
  void update(bool enabled);
  // Starts one poll. A poll still waiting for a player is left to finish instead: the players' answers can take
  // longer than the poll period, and an older answer must not overwrite a newer one.
  void poll();

 signals:
  void displayTextChanged(const QString& displayText);

 private:
  void start();
  void publish(const QString& line);

  SharedSettings settings_;
  TimerScheduler& timers_;
  MprisTrackReader reader_;

  QString displayText_;
  std::unique_ptr<RepeatingTimer> timer_;
  bool pollInFlight_ = false;
};

}  // namespace vidlark::lowerthird
