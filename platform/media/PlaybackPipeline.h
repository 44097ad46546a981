#pragma once

#include <QObject>
#include <QString>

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

// One local video file played through GStreamer's playbin. Pictures are decoded and converted to 32-bit BGRA on
// GStreamer's own threads and land in `frameSlot()`; everything else (the controls and the signals) belongs to the
// thread that made the object, which must run a Qt event loop.
//
// A new pipeline prerolls: it stays paused and puts the first picture in the slot. At the end of the file it pauses
// itself and emits `endOfStream`; it never loops.
class PlaybackPipeline final : public QObject {
  Q_OBJECT

 public:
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

 signals:
  // The pipeline settled: the first preroll after opening, and each finished seek.
  void settled();
  void durationChanged(double seconds);
  void endOfStream();
  // The file cannot be played (not found, not a video, a decoder missing, ...).
  void failed(const QString& message);

 private:
  void handleMessage(GstMessage* message, std::uint64_t seekGeneration);
  void handleSettled(std::uint64_t seekGeneration);
  void startSeek(double seconds);
  void reportDuration();

  log::Logger logger_{"com.wexton.Vidlark", "playback"};
  std::shared_ptr<PlaybackFrameSlot> slot_ = std::make_shared<PlaybackFrameSlot>();
  GstElement* playbin_ = nullptr;
  bool silentAudio_ = false;
  bool playing_ = false;
  bool prerolled_ = false;
  bool seeking_ = false;
  bool failed_ = false;
  std::optional<double> pendingSeek_;
  // Rises with every seek; bus messages carry the value they were posted under.
  std::atomic<std::uint64_t> seekGeneration_{0};
  std::optional<double> reportedDuration_;
};

}  // namespace vidlark::media
