#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "camera/PerformanceMonitor.h"
#include "compositor/CameraFrameSink.h"
#include "compositor/VideoFrameSource.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/media/CameraAuthorization.h"
#include "platform/media/CaptureDeviceProvider.h"
#include "platform/media/CaptureSession.h"
#include "shared/SharedFrameBuffer.h"

namespace vidlark {

// The application's one capture service: finds the camera the user chose (never our own virtual camera), runs a
// capture session on it and hands every frame to the frame compositor, which renders it into the shared frame
// buffer. Publishes whether capture runs, the last failure as a readable message and the broadcast clock.
//
// Lives on the GUI thread. Configuration, start and stop run in call order on the serial capture queue
// "cameraEngine.capture"; their outcome reaches the GUI thread as a success or failure report. A stop that arrives
// while a start is still being configured wins: every start carries the epoch of its call, stop() moves the epoch
// on, and a configuration, success or failure report of an older epoch neither starts the session nor publishes
// anything.
class CameraEngine : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
  Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
  Q_PROPERTY(qint64 broadcastElapsedSeconds READ broadcastElapsedSeconds NOTIFY broadcastElapsedSecondsChanged)

 public:
  // Everything the engine reaches outside itself; each empty member gets the real one.
  struct Dependencies {
    std::shared_ptr<media::CaptureDeviceProvider> devices;              // GStreamer's V4L2 sources
    std::shared_ptr<media::CameraAuthorization> authorization;          // the device nodes' permissions
    std::shared_ptr<const dispatch::Clock> clock;                       // the broadcast clock: steady
    std::shared_ptr<CameraFrameSink> frames;                            // the frame compositor
    std::function<std::string()> selectedCameraUniqueID;                // the camera choice; "" is automatic
    std::function<std::optional<SharedFrameBuffer>()> openFrameBuffer;  // frame.raw, writable
  };

  explicit CameraEngine(Dependencies dependencies = {}, QObject* parent = nullptr);
  // Stops capture and joins the capture queue, the capture threads and the render thread before anything the
  // engine owns is freed.
  ~CameraEngine() override;
  CameraEngine(const CameraEngine&) = delete;
  CameraEngine& operator=(const CameraEngine&) = delete;

  bool isRunning() const { return isRunning_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  QString lastErrorText() const { return lastError_.value_or(QString()); }
  qint64 broadcastElapsedSeconds() const { return broadcastElapsedSeconds_; }

  // Queues the permission check and a full configuration; returns at once.
  void start();
  // Queues a session stop; at once sets isRunning to false and stops the broadcast clock. lastError is kept.
  void stop();
  // The same work as start() while running; nothing otherwise.
  void restartIfRunning();

  // Weak references, replaced each time the main window comes on screen.
  void setPerformanceMonitor(PerformanceMonitor* monitor) { performanceMonitor_ = monitor; }
  void setVideoPlayback(std::weak_ptr<VideoFrameSource> player);

  // Frames published into the shared buffer since the engine was made; never reset.
  std::uint64_t generation() const { return frames_->generation(); }
  CameraFrameSink& frameSink() { return *frames_; }

  // Blocks until the capture queue has run everything queued so far (for tests and tools that must know that a
  // configuration is over).
  void waitForCaptureQueue() {
    captureQueue_.sync([] {});
  }

  // The format whose pixel count is nearest to 1280 x 720; the earlier one on a tie; nothing without formats.
  static std::optional<media::CaptureFormat> preferredFormat(const std::vector<media::CaptureFormat>& formats);

 signals:
  void isRunningChanged(bool isRunning);
  void lastErrorChanged();
  void broadcastElapsedSecondsChanged(qint64 seconds);

 private:
  // On the capture queue.
  void requestAccessAndConfigure(std::uint64_t epoch);
  void configureAndStart(std::uint64_t epoch);
  void handleSessionError(const std::string& message);
  // From any thread: the failure report of a start or session of `epoch`, posted to the GUI thread.
  void fail(std::uint64_t epoch, std::string message);
  void reportSuccess(std::uint64_t epoch);
  void postToGui(std::function<void()> work);

  // On the GUI thread.
  void setRunning(bool running);
  void setLastError(std::optional<QString> error);
  void startBroadcastTimer();
  void stopBroadcastTimer();
  void tickBroadcastClock();
  void setElapsed(qint64 seconds);

  Dependencies dependencies_;
  std::shared_ptr<CameraFrameSink> frames_;

  bool isRunning_ = false;
  std::optional<QString> lastError_;
  qint64 broadcastElapsedSeconds_ = 0;
  std::optional<std::chrono::nanoseconds> broadcastStartDate_;
  QTimer broadcastTimer_;
  QPointer<PerformanceMonitor> performanceMonitor_;

  std::atomic<std::uint64_t> epoch_{0};
  std::atomic<bool> shuttingDown_{false};
  std::mutex accessMutex_;
  std::condition_variable accessAnswered_;

  // Declared last: destroyed first, after the destructor has stopped and joined everything.
  dispatch::SerialQueue captureQueue_{"cameraEngine.capture"};
  std::unique_ptr<media::CaptureSession> session_;  // used on the capture queue only
};

}  // namespace vidlark
