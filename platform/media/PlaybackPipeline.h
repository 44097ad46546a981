#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/log/Logger.h"
#include "platform/media/PlaybackFrameSlot.h"

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace vidlark::media {

// Where a video's sound goes. `defaultDevice` falls back to the silent sink when no output can be opened; tests
// choose `silent` so that they never depend on a sound server.
enum class AudioOutput { defaultDevice, silent };

// Why a video cannot be played.
enum class PlaybackFailure {
  unavailable,      // GStreamer's playbin or appsink is not installed
  undecodable,      // GStreamer reported an error (not a video, a decoder missing, damaged data, ...)
  noPicture,        // the first picture never came: every streaming thread stopped, or the preroll took too long
  refersElsewhere,  // the file is a playlist or manifest whose media would have to be fetched from elsewhere
};

// One local video file played through GStreamer's playbin. Pictures are decoded and converted to 32-bit BGRA on
// GStreamer's own threads and land in `frameSlot()`; everything else (the controls and the signals) belongs to the
// thread that made the object, which must run a Qt event loop.
//
// A new pipeline prerolls: it stays paused and puts the first picture in the slot. At the end of the file it pauses
// itself and emits `endOfStream`; it never loops. A file that yields no picture fails (`failed`) rather than
// staying unsettled: within kPrerollWatchLimit, and as soon as every streaming thread has stopped. Only the file
// itself is read: nothing is fetched from anywhere else (see LocalMedia.h).
class PlaybackPipeline final : public QObject {
  Q_OBJECT

 public:
  // The longest the first picture may take to arrive, so that a file that yields none fails within 2 s even if the
  // watch below missed it. A file on this computer prerolls in a fraction of that (tens of milliseconds, a few
  // hundred for the first one in a process on a machine busy with other work).
  static constexpr int kPrerollWatchLimitMs = 1500;
  // How often the streaming threads are looked at until the first preroll.
  static constexpr int kPrerollWatchIntervalMs = 40;

  PlaybackPipeline(const std::filesystem::path& file, AudioOutput audio, QObject* parent = nullptr);
  ~PlaybackPipeline() override;
  PlaybackPipeline(const PlaybackPipeline&) = delete;
  PlaybackPipeline& operator=(const PlaybackPipeline&) = delete;

  // The pictures; safe to read from any thread, and kept alive by the holder after the pipeline is gone.
  std::shared_ptr<const PlaybackFrameSlot> frameSlot() const { return slot_; }

  void play();
  void pause();
  // Exact seek (frame-accurate, flushing). A seek asked for before the first preroll is done runs right after it.
  void seek(double seconds);
  // Applies a volume fraction, limited to the sink's 0...1 (1 = full volume); not a number counts as silence.
  void setVolume(double fraction);
  double appliedVolume() const;

  // The playback position while the pipeline plays and no seek is under way; nothing otherwise, so that a
  // periodic reader never sees a stale position from before a seek.
  std::optional<double> playingPosition() const;
  // The position as GStreamer reports it now, in any state.
  std::optional<double> position() const;
  std::optional<double> duration() const;

  bool isPlaying() const { return playing_; }
  bool isSeeking() const { return seeking_ || pendingSeek_.has_value(); }
  bool hasPrerolled() const { return prerolled_; }
  bool usesSilentAudio() const { return silentAudio_; }
  // Why the file cannot be played, once it failed.
  std::optional<PlaybackFailure> failure() const { return failure_; }

 signals:
  // The pipeline settled: the first preroll after opening, and each finished seek.
  void settled();
  void durationChanged(double seconds);
  void endOfStream();
  // The file cannot be played (not found, not a video, a decoder missing, ...): failure() says why; `detail` is
  // GStreamer's own message for an undecodable file, else empty. Emitted once; play() does nothing afterwards.
  void failed(const QString& detail);

 private:
  void handleMessage(GstMessage* message, std::uint64_t seekGeneration);
  void handleSettled(std::uint64_t seekGeneration);
  void startSeek(double seconds);
  void reportDuration();
  void watchPreroll();
  void fail(PlaybackFailure failure, const QString& detail = QString());

  log::Logger logger_{"com.wexton.Vidlark", "playback"};
  std::shared_ptr<PlaybackFrameSlot> slot_ = std::make_shared<PlaybackFrameSlot>();
  GstElement* playbin_ = nullptr;
  bool silentAudio_ = false;
  bool playing_ = false;
  bool prerolled_ = false;
  bool seeking_ = false;
  bool failed_ = false;
  std::optional<PlaybackFailure> failure_;
  // Set from a streaming thread when a decoder that would reach out was refused.
  std::atomic<bool> refusedRemote_{false};
  QTimer prerollWatch_;
  QElapsedTimer prerollClock_;
  int stoppedChecks_ = 0;
  std::optional<double> pendingSeek_;
  // Rises with every seek; bus messages carry the value they were posted under.
  std::atomic<std::uint64_t> seekGeneration_{0};
  std::optional<double> reportedDuration_;
};

}  // namespace vidlark::media
