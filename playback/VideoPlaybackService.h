#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "compositor/VideoFrameSource.h"
#include "platform/log/Logger.h"
#include "platform/media/PlaybackPipeline.h"
#include "playback/VideoLoader.h"
#include "playback/VideoPlaybackOutput.h"
#include "settings/SharedSettings.h"

namespace vidlark {

// Plays one library video so that its pictures replace the camera picture as the base of the published frame; the
// library's selection loads and unloads it. Everything but currentFrame() belongs to the GUI thread; currentFrame()
// is called by the compositor on the render thread. Each published property emits its signal whenever it is set.
class VideoPlaybackService final : public QObject, public VideoFrameSource, public VideoLoader {
  Q_OBJECT

 public:
  // How often the position shown to the user follows the player.
  static constexpr int kTimeObserverIntervalMs = 250;

  // The volume is read from and stored in `settings`' suite; `audio` chooses where the sound goes.
  explicit VideoPlaybackService(SharedSettings settings = SharedSettings(),
                                media::AudioOutput audio = media::AudioOutput::defaultDevice,
                                QObject* parent = nullptr);
  ~VideoPlaybackService() override;

  // Published state.
  const std::optional<QUrl>& loadedURL() const { return loadedURL_; }
  bool isPlaying() const { return isPlaying_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  double duration() const { return duration_; }
  double currentTime() const { return currentTime_; }
  double volume() const { return volume_; }
  // Applied to the player (limited to what it can play) and stored as given.
  void setVolume(double volume);

  // The player of the loaded video, or nothing.
  media::PlaybackPipeline* player() const { return player_.get(); }

  // Replaces whatever was loaded; never starts playback. Only local files are opened.
  void load(const QUrl& url) override;
  void unload() override;
  // The picture for this moment: the newest decoded one, else the one kept from before; nothing without a video.
  std::optional<media::VideoFrame> currentFrame() override { return output_->currentFrame(); }
  // The same lookup as an object of its own, for the compositor to hold weakly from its render thread: the last
  // holder there never ends up destroying the service.
  std::shared_ptr<VideoFrameSource> frameSource() const { return output_; }
  void seek(double position);
  void togglePlayPause();
  void stop();
  void rewind();
  void handlePlaybackEnded();
  // Whether the loaded video turned out not to be playable: its reason is in lastError, it shows no picture and the
  // transport leaves it stopped until another video is loaded.
  bool hasFailed() const;

 signals:
  void loadedURLChanged();
  void isPlayingChanged();
  void lastErrorChanged();
  void durationChanged();
  void currentTimeChanged();
  void volumeChanged();

 private:
  void setLoadedURL(std::optional<QUrl> url);
  void setIsPlaying(bool playing);
  void setLastError(std::optional<QString> error);
  void setDuration(double seconds);
  void setCurrentTime(double seconds);
  void observePosition();
  void handlePlaybackFailed(const QString& detail);
  // The sentence that follows "This video can't be played." for a failure of the player.
  static QString failureReason(media::PlaybackFailure failure, const std::vector<media::MissingDecoder>& missing);

  std::optional<double> storedVolume() const;
  void storeVolume(double volume) const;

  log::Logger logger_{"com.wexton.Vidlark", "playback"};
  SharedSettings settings_;
  media::AudioOutput audio_;

  std::optional<QUrl> loadedURL_;
  bool isPlaying_ = false;
  std::optional<QString> lastError_;
  double duration_ = 0;
  double currentTime_ = 0;
  double volume_ = 1.0;

  std::unique_ptr<media::PlaybackPipeline> player_;
  QMetaObject::Connection endObserver_;
  std::unique_ptr<QTimer> timeObserver_;
  // Rises with every load and unload, so that news from a replaced video is dropped.
  std::uint64_t loadToken_ = 0;

  // The render thread's side: `videoOutput` and `lastFrame`.
  std::shared_ptr<VideoPlaybackOutput> output_ = std::make_shared<VideoPlaybackOutput>();
};

}  // namespace vidlark
