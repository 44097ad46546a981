/*
 * Plays one local video through a media::PlaybackPipeline on the GUI thread and republishes its
 * state as properties. Each setter emits its change signal. load() first clears the old video with
 * unload() and checks the URL. It then connects the player's reports through queued connections
 * tagged with a load token, starts a 250 ms timer that copies the playing position into
 * currentTime, and gives the player's frame slot to the shared output read by the render thread. A
 * failure report becomes a user sentence in lastError and detaches the slot. The volume lives in
 * the shared settings suite.
 */
#include "playback/VideoPlaybackService.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <variant>

#include "playback/PlaybackTexts.h"
#include "settings/SharedSettingsKey.h"

namespace vidlark {

// The stored volume is read before any player exists; with no suite or no number stored it starts
// at 1.0.
VideoPlaybackService::VideoPlaybackService(SharedSettings settings, media::AudioOutput audio, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), audio_(audio), volume_(storedVolume().value_or(1.0)) {}

// The timer goes first so no position poll reaches a half-destroyed player, and the slot is
// detached before the player is destroyed because the output can outlive this service.
VideoPlaybackService::~VideoPlaybackService() {
  timeObserver_.reset();
  output_->setSlot(nullptr);
  output_->clearLastFrame();
  player_.reset();
}

void VideoPlaybackService::load(const QUrl& url) {
  unload();

  // Only files on this machine are opened: a library entry is always one, and nothing else may reach the player.
  if (!url.isLocalFile() || !url.host().isEmpty()) {
    logger_.error("refusing to play a video that is not a local file: " + url.toDisplayString().toStdString());
    // The refused URL is still published as loaded, but no player is made and no error text is
    // set.
    setLoadedURL(url);
    return;
  }
  const QString path = url.toLocalFile();
  // A missing file keeps the URL and sets the missing-file text; hasFailed() stays false because
  // no player exists.
  if (!QFileInfo::exists(path)) {
    setLoadedURL(url);
    setLastError(QString::fromUtf8(texts::kVideoFileMissing));
    return;
  }

  auto player = std::make_unique<media::PlaybackPipeline>(path.toStdString(), audio_);
  const std::uint64_t token = ++loadToken_;
  // The player reports from its own events; each report is taken as a separate step on this thread and dropped
  // when another video has been loaded (or this one unloaded) in the meantime.
  connect(
      player.get(), &media::PlaybackPipeline::durationChanged, this,
      [this, token](double seconds) {
        // A non-finite duration is ignored, which leaves the 0 that unload() set.
        if (token == loadToken_ && std::isfinite(seconds)) {
          setDuration(seconds);
        }
      },
      Qt::QueuedConnection);
  connect(
      player.get(), &media::PlaybackPipeline::failed, this,
      [this, token](const QString& detail) {
        if (token == loadToken_) {
          handlePlaybackFailed(detail);
        }
      },
      Qt::QueuedConnection);
  // The remembered volume is applied before anything can play.
  player->setVolume(volume_);
  // Only this connection is kept as a handle, so unload() can break it directly;
  // player_->disconnect(this) also cuts the other two.
  endObserver_ = connect(
      player.get(), &media::PlaybackPipeline::endOfStream, this,
      [this, token] {
        if (token == loadToken_) {
          handlePlaybackEnded();
        }
      },
      Qt::QueuedConnection);
  timeObserver_ = std::make_unique<QTimer>();
  timeObserver_->setInterval(kTimeObserverIntervalMs);
  connect(timeObserver_.get(), &QTimer::timeout, this, &VideoPlaybackService::observePosition);
  timeObserver_->start();

  output_->setSlot(player->frameSlot());
  player_ = std::move(player);
  setLoadedURL(url);
  setIsPlaying(false);
  output_->clearLastFrame();
  setLastError(std::nullopt);
  setCurrentTime(0);
}

void VideoPlaybackService::unload() {
  // Raising the token first makes every report already queued by the old player fail its check.
  ++loadToken_;
  if (endObserver_) {
    disconnect(endObserver_);
  }
  endObserver_ = {};
  timeObserver_.reset();
  if (player_) {
    player_->disconnect(this);
    player_->pause();
  }
  player_.reset();
  output_->setSlot(nullptr);

  setLoadedURL(std::nullopt);
  setIsPlaying(false);
  output_->clearLastFrame();
  setDuration(0);
  setCurrentTime(0);
  setLastError(std::nullopt);
}

void VideoPlaybackService::seek(double position) {
  // With no known duration (0), the position is its own bound, so only the lower end is clamped:
  // for duration 60, position 75 seeks to 60 and -3 seeks to 0.
  const double upperBound = duration_ > 0 ? duration_ : position;
  double target = std::min(upperBound, position);
  // Not at least 0 covers a position that is not a number; an infinite one also lands at the start.
  if (!(target >= 0) || !std::isfinite(position)) {
    target = 0;
  }
  if (player_) {
    player_->seek(target);
  }
  // currentTime is published at once instead of waiting up to 250 ms for the next position poll.
  setCurrentTime(target);
}

void VideoPlaybackService::togglePlayPause() {
  if (hasFailed()) {
    return;  // a video that cannot be played stays stopped; the error keeps the status line
  }
  if (isPlaying_) {
    if (player_) {
      player_->pause();
    }
    setIsPlaying(false);
  } else {
    if (player_) {
      player_->play();
    }
    setIsPlaying(true);
  }
}

// Pauses, then seeks to 0. Unlike rewind(), it always leaves the video stopped.
void VideoPlaybackService::stop() {
  if (player_) {
    player_->pause();
  }
  setIsPlaying(false);
  if (player_) {
    player_->seek(0);
  }
  setCurrentTime(0);
}

// Leaves isPlaying as it was, unlike stop().
void VideoPlaybackService::rewind() {
  if (player_) {
    player_->seek(0);
  }
  setCurrentTime(0);
}

void VideoPlaybackService::handlePlaybackEnded() {
  // The player has paused itself at the end; go back to the start without playing again.
  setIsPlaying(false);
  if (player_) {
    player_->seek(0);
  }
  setCurrentTime(0);
}

void VideoPlaybackService::handlePlaybackFailed(const QString& detail) {
  // A failed signal is ignored when there is no player or the player has recorded no failure.
  if (!player_ || !player_->failure()) {
    return;
  }
  // GStreamer's own words stay in the log; the user reads ours.
  const QString reason = failureReason(*player_->failure(), player_->missingDecoders());
  logger_.error("the video cannot be played: " + reason.toStdString() +
                (detail.isEmpty() ? std::string() : " (GStreamer: " + detail.toStdString() + ")"));
  // Nothing of it is shown: the camera picture comes back as the base of the frame.
  output_->setSlot(nullptr);
  output_->clearLastFrame();
  // The guard avoids an extra isPlayingChanged, because setIsPlaying emits on every call.
  if (isPlaying_) {
    setIsPlaying(false);
  }
  // For example: "This video can't be played. Its file is damaged or incomplete."
  setLastError(QString::fromUtf8(texts::kVideoCannotPlay) + QLatin1Char(' ') + reason);
}

QString VideoPlaybackService::failureReason(media::PlaybackFailure failure,
                                            const std::vector<media::MissingDecoder>& missing) {
  switch (failure) {
    case media::PlaybackFailure::unavailable:
      return QString::fromUtf8(texts::kVideoPlayerUnavailable);
    case media::PlaybackFailure::missingDecoder: {
      // Decoders that stop playback are named first. If none is marked so, every reported one is
      // named, and with none reported the generic plug-in text is used.
      std::vector<media::MissingDecoder> needed;
      std::copy_if(missing.begin(), missing.end(), std::back_inserter(needed),
                   [](const media::MissingDecoder& decoder) { return decoder.stopsPlayback(); });
      if (needed.empty()) {
        needed = missing;
      }
      if (needed.empty()) {
        return QString::fromUtf8(texts::kVideoNeedsPlugin);
      }
      const QString formats = QString::fromStdString(media::joinedFormats(needed));
      const std::string packages = media::joinedPackages(needed);
      // With no known package, the text points to the usual GStreamer plug-in sets instead.
      return packages.empty()
                 ? QString::fromUtf8(texts::kVideoNeedsUnknownDecoder).arg(formats)
                 : QString::fromUtf8(texts::kVideoNeedsDecoder).arg(formats, QString::fromStdString(packages));
    }
    case media::PlaybackFailure::unrecognised:
      return QString::fromUtf8(texts::kVideoFormatUnknown);
    case media::PlaybackFailure::damaged:
      return QString::fromUtf8(texts::kVideoDamaged);
    case media::PlaybackFailure::unreadable:
      return QString::fromUtf8(texts::kVideoUnreadable);
    case media::PlaybackFailure::undecodable:
      return QString::fromUtf8(texts::kVideoDecodingFailed);
    case media::PlaybackFailure::noPicture:
      return QString::fromUtf8(texts::kVideoHasNoPicture);
    case media::PlaybackFailure::refersElsewhere:
      return QString::fromUtf8(texts::kVideoRefersElsewhere);
  }
  // Reached only for a value outside the listed enumerators.
  return QString::fromUtf8(texts::kVideoDecodingFailed);
}

bool VideoPlaybackService::hasFailed() const {
  // A refused or missing file has no player, so it never counts as failed here.
  return player_ && player_->failure().has_value();
}

void VideoPlaybackService::setVolume(double volume) {
  // Works without a player as well; the next load() applies volume_ to the new player.
  volume_ = volume;
  emit volumeChanged();
  if (player_) {
    player_->setVolume(volume);
  }
  storeVolume(volume);
}

std::optional<double> VideoPlaybackService::storedVolume() const {
  // With no suite, the constructor falls back to 1.0.
  if (!settings_.suite()) {
    return std::nullopt;
  }
  // A number, as stored (not clamped); anything else counts as nothing stored.
  const auto value = settings_.suite()->object(SharedSettingsKey::videoPlaybackVolume);
  if (!value) {
    return std::nullopt;
  }
  if (const auto* number = std::get_if<double>(&*value)) {
    return *number;
  }
  // An integer is accepted as well: a stored 1 reads as 1.0.
  if (const auto* integer = std::get_if<qint64>(&*value)) {
    return static_cast<double>(*integer);
  }
  return std::nullopt;
}

void VideoPlaybackService::storeVolume(double volume) const {
  if (settings_.suite()) {
    settings_.suite()->setDouble(SharedSettingsKey::videoPlaybackVolume, volume);
  }
}

void VideoPlaybackService::observePosition() {
  // The position is copied only when the player reports one; otherwise currentTime keeps its last
  // value.
  if (!player_) {
    return;
  }
  if (const auto position = player_->playingPosition()) {
    setCurrentTime(*position);
  }
}

// These setters store and emit on every call, even when the value is unchanged.
void VideoPlaybackService::setLoadedURL(std::optional<QUrl> url) {
  loadedURL_ = std::move(url);
  emit loadedURLChanged();
}

void VideoPlaybackService::setIsPlaying(bool playing) {
  isPlaying_ = playing;
  emit isPlayingChanged();
}

void VideoPlaybackService::setLastError(std::optional<QString> error) {
  lastError_ = std::move(error);
  emit lastErrorChanged();
}

void VideoPlaybackService::setDuration(double seconds) {
  duration_ = seconds;
  emit durationChanged();
}

void VideoPlaybackService::setCurrentTime(double seconds) {
  currentTime_ = seconds;
  emit currentTimeChanged();
}

}  // namespace vidlark
