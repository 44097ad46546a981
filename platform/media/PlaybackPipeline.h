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
#include <vector>

#include "platform/log/Logger.h"
#include "platform/media/MissingDecoder.h"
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
  missingDecoder,   // a decoder for its video or its container is not installed: missingDecoders() says which
  unrecognised,     // no installed piece knows the file's format (or it is no media file)
  damaged,          // its data could not be demultiplexed or decoded
  unreadable,       // the file could not be opened or read
  undecodable,      // GStreamer reported another error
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
//
// Times (positions, seeks) count from the file's first picture, whatever its own clock says there: MPEG transport
// and program streams start at their multiplexer's offset (1.4 s, 0.5 s and the like), and the user's timeline
// starts at 0 all the same. Durations are lengths and need no such shift.
class PlaybackPipeline final : public QObject {
  Q_OBJECT

 public:
  // The longest the first picture may take to arrive, so that a file that yields none fails within seconds even if
  // the watch below missed it. A file on this computer prerolls in a fraction of that (tens of milliseconds, a few
  // hundred for the first one in a process); on a machine busy with other work a camcorder's transport stream,
  // whose length is read from the file's end, took over 1.5 s, and a DVD clip over 5 s.
  static constexpr int kPrerollWatchLimitMs = 10000;
  // How often the streaming threads are looked at until the first preroll.
  static constexpr int kPrerollWatchIntervalMs = 40;

  PlaybackPipeline(const std::filesystem::path& file, AudioOutput audio, QObject* parent = nullptr);
  ~PlaybackPipeline() override;
  PlaybackPipeline(const PlaybackPipeline&) = delete;
  PlaybackPipeline& operator=(const PlaybackPipeline&) = delete;

  // What the streaming threads note at the sinks for this pipeline; defined with them in the .cpp.
  struct SinkWatch;

  // The pictures; safe to read from any thread, and kept alive by the holder after the pipeline is gone.
  std::shared_ptr<const PlaybackFrameSlot> frameSlot() const { return slot_; }

  void play();
  void pause();
  // Exact seek (frame-accurate, flushing): the picture shown is the one at that time. A demultiplexer that lands
  // past it (MPEG program streams land on the next key frame after the time's byte offset) is asked again from
  // further back, its surplus pictures and sound cut at the sinks. A seek asked for before the first preroll is
  // done runs right after it.
  void seek(double seconds);
  // Applies a volume fraction, limited to the sink's 0...1 (1 = full volume); not a number counts as silence.
  void setVolume(double fraction);
  double appliedVolume() const;

  // The playback position while the pipeline plays and no seek is under way; nothing otherwise, so that a
  // periodic reader never sees a stale position from before a seek.
  std::optional<double> playingPosition() const;
  // The position as GStreamer reports it now, in any state, on the timeline (never before 0).
  std::optional<double> position() const;
  std::optional<double> duration() const;

  bool isPlaying() const { return playing_; }
  bool isSeeking() const { return seeking_ || pendingSeek_.has_value(); }
  bool hasPrerolled() const { return prerolled_; }
  bool usesSilentAudio() const { return silentAudio_; }
  // Why the file cannot be played, once it failed.
  std::optional<PlaybackFailure> failure() const { return failure_; }
  // The decoders GStreamer asked for and lacked, in the order asked; a missing sound decoder alone leaves the
  // video playing silently.
  const std::vector<MissingDecoder>& missingDecoders() const { return missingDecoders_; }
  // Where the timeline's 0 lies on the file's own clock, in seconds; 0 until the first preroll.
  double startOffset() const { return startOffset_; }

 signals:
  // The pipeline settled: the first preroll after opening, and each finished seek.
  void settled();
  void durationChanged(double seconds);
  void endOfStream();
  // The file cannot be played (not found, not a video, a decoder missing, ...): failure() says why; `detail` is
  // GStreamer's own message when it reported an error, else empty (for the log: it is no text for a user). Emitted
  // once; play() does nothing afterwards.
  void failed(const QString& detail);

 private:
  void handleMessage(GstMessage* message, std::uint64_t seekGeneration);
  void handleSettled(std::uint64_t seekGeneration);
  // Seeks to a time on the file's own clock; `cutBefore` (also on that clock) has the sinks drop what comes before
  // it, for a seek that starts further back than the time wanted.
  void startSeek(double fileSeconds, std::optional<double> cutBefore = std::nullopt);
  // Where the video sink's first picture after a seek lies on the file's clock (-1: it found none before the end);
  // a seek that landed past its time is asked again from further back.
  void handleLanding(std::int64_t landed, std::uint64_t seekGeneration);
  void reportDuration();
  void watchPreroll();
  void fail(PlaybackFailure failure, const QString& detail = QString());

  log::Logger logger_{"com.wexton.Vidlark", "playback"};
  std::shared_ptr<PlaybackFrameSlot> slot_ = std::make_shared<PlaybackFrameSlot>();
  // Outlives the streaming threads.
  std::unique_ptr<SinkWatch> sinkWatch_;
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
  double startOffset_ = 0;
  // The time on the file's clock the latest seek asked for, and how often it was asked again from further back.
  std::optional<double> seekTarget_;
  int seekRetries_ = 0;
  std::vector<MissingDecoder> missingDecoders_;
};

}  // namespace vidlark::media
