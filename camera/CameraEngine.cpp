/*
 * Runs camera capture: the constructor fills each missing dependency with a real one and wires
 * captured frames into the compositor. start and stop queue their work on the serial capture
 * queue, where access is checked, a device and format are chosen, the frame buffer is opened and
 * the session starts. Each outcome is posted to the GUI thread tagged with the epoch of its start
 * and is dropped if a stop has moved epoch_ on since. The destructor orders the shutdown so that
 * no task, frame or callback touches the engine afterwards.
 */
#include "camera/CameraEngine.h"

#include <QMetaObject>

#include "camera/CameraEngineMessages.h"
#include "compositor/FrameCompositor.h"
#include "platform/media/GstCaptureDeviceProvider.h"
#include "settings/SharedSettings.h"
#include "shared/FrameBridge.h"

namespace vidlark {

CameraEngine::CameraEngine(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)) {
  // An empty shared_ptr or std::function counts as missing and is replaced with the real
  // implementation.
  if (!dependencies_.devices) {
    dependencies_.devices = std::make_shared<media::GstCaptureDeviceProvider>();
  }
  if (!dependencies_.authorization) {
    dependencies_.authorization = std::make_shared<media::DeviceNodeCameraAuthorization>();
  }
  if (!dependencies_.clock) {
    dependencies_.clock = std::make_shared<dispatch::SteadyClock>();
  }
  if (!dependencies_.frames) {
    dependencies_.frames = std::make_shared<FrameCompositor>();
  }
  if (!dependencies_.selectedCameraUniqueID) {
    dependencies_.selectedCameraUniqueID = [] { return SharedSettings().selectedCameraUniqueID().toStdString(); };
  }
  if (!dependencies_.openFrameBuffer) {
    dependencies_.openFrameBuffer = [] { return FrameBridge::openSharedBuffer(true); };
  }
  frames_ = dependencies_.frames;

  broadcastTimer_.setInterval(std::chrono::seconds(1));
  connect(&broadcastTimer_, &QTimer::timeout, this, &CameraEngine::tickBroadcastClock);

  // The monitor's tick is its own GUI-thread task after the frame; the reference is read there.
  frames_->setFramePublishedHandler([this] {
    // performanceMonitor_ is a QPointer set on the GUI thread, so it is read only inside the
    // posted task, where it is null once the monitor has been destroyed.
    postToGui([this] {
      if (performanceMonitor_) {
        performanceMonitor_->recordFrame();
      }
    });
  });

  // The frame callback captures its own shared_ptr to the compositor rather than this, so the
  // compositor stays alive while the session holds the callback. Invalid frames are dropped.
  std::shared_ptr<CameraFrameSink> frames = frames_;
  session_ = std::make_unique<media::CaptureSession>(
      [frames](media::VideoFrame frame) {
        if (frame.isValid()) {
          frames->submit(std::move(frame));
        }
      },
      [this](const std::string& message) { handleSessionError(message); });
}

CameraEngine::~CameraEngine() {
  // The flag is set before the mutex is taken and released. A waiter in requestAccessAndConfigure
  // therefore either sees it when it checks its predicate or is already waiting and is woken by
  // notify_all; without the empty lock, the notification could fall between that check and the
  // wait.
  shuttingDown_ = true;
  { std::lock_guard lock(accessMutex_); }
  accessAnswered_.notify_all();  // a pending permission request gives up
  captureQueue_.cancelPending();
  // Stopping the session joins its streaming threads; nothing reaches the compositor after this.
  captureQueue_.sync([this] { session_.reset(); });
  captureQueue_.cancelPending();  // an error report queued while the session went down
  // The compositor is shared and can outlive the engine, so its callback into this engine is
  // cleared.
  frames_->setFramePublishedHandler({});
}

void CameraEngine::setVideoPlayback(std::weak_ptr<VideoFrameSource> player) {
  frames_->setVideoSource(std::move(player));
}

// target is 921600. Example: a 640x480 format (difference 614400) beats a 1920x1080 format
// (difference 1152000). The strict less-than keeps the earlier format on a tie, and an empty list
// returns nullopt.
std::optional<media::CaptureFormat> CameraEngine::preferredFormat(const std::vector<media::CaptureFormat>& formats) {
  // Linux cameras offer no system video effects, so every format is a candidate.
  constexpr std::int64_t target = 1280 * 720;
  std::optional<media::CaptureFormat> best;
  std::int64_t bestDifference = 0;
  for (const media::CaptureFormat& format : formats) {
    const std::int64_t difference = std::llabs(format.pixelCount() - target);
    if (!best || difference < bestDifference) {
      best = format;
      bestDifference = difference;
    }
  }
  return best;
}

void CameraEngine::start() {
  // The epoch is read at call time, so a stop() made before this task runs makes every later
  // report of this start obsolete.
  const std::uint64_t epoch = epoch_.load();
  captureQueue_.async([this, epoch] {
    if (!shuttingDown_) {
      requestAccessAndConfigure(epoch);
    }
  });
}

void CameraEngine::stop() {
  // Moving the epoch on invalidates any configuration still queued or running. isRunning drops at
  // once rather than after the queued session stop.
  ++epoch_;
  captureQueue_.async([this] {
    if (session_) {
      session_->stop();
    }
  });
  setRunning(false);
  stopBroadcastTimer();
}

void CameraEngine::restartIfRunning() {
  if (isRunning_) {
    start();
  }
}

void CameraEngine::requestAccessAndConfigure(std::uint64_t epoch) {
  media::CameraAuthorization& authorization = *dependencies_.authorization;
  switch (authorization.status()) {
    case media::CameraAuthorizationStatus::authorized:
      configureAndStart(epoch);
      return;
    case media::CameraAuthorizationStatus::notDetermined: {
      // The queue waits for the user's answer, as the system prompt would make it.
      auto answered = std::make_shared<bool>(false);
      authorization.requestAccess([this, answered] {
        {
          std::lock_guard lock(accessMutex_);
          *answered = true;
        }
        accessAnswered_.notify_all();
      });
      {
        std::unique_lock lock(accessMutex_);
        // The capture queue is blocked for the whole wait. Checking shuttingDown_ in the predicate
        // lets the destructor release it.
        accessAnswered_.wait(lock, [&] { return *answered || shuttingDown_; });
      }
      if (shuttingDown_) {
        return;
      }
      // The status is read again after the answer; anything other than authorized is reported as
      // access not granted.
      if (authorization.status() == media::CameraAuthorizationStatus::authorized) {
        configureAndStart(epoch);
      } else {
        fail(epoch, std::string(camera_messages::accessNotGranted));
      }
      return;
    }
    case media::CameraAuthorizationStatus::denied:
    case media::CameraAuthorizationStatus::restricted:
      fail(epoch, std::string(camera_messages::accessDenied));
      return;
  }
}

void CameraEngine::configureAndStart(std::uint64_t epoch) {
  const media::CaptureDeviceList list = media::listCaptureDevices(*dependencies_.devices);
  if (list.devices.empty()) {
    fail(epoch, camera_messages::noPhysicalCamera(list.discoveredNames));
    return;
  }
  const std::string selected = dependencies_.selectedCameraUniqueID();
  // The first device is used when no choice is stored or the stored ID matches no listed device.
  const media::CaptureDevice* device = &list.devices.front();
  for (const media::CaptureDevice& candidate : list.devices) {
    if (!selected.empty() && candidate.uniqueID == selected) {
      device = &candidate;
      break;
    }
  }

  if (const std::optional<std::string> error = session_->configure(*device, preferredFormat(device->formats))) {
    fail(epoch, camera_messages::deviceInputFailed(*error));
    return;
  }

  // The buffer is opened on the first start only and kept across later restarts.
  if (!frames_->hasFrameBuffer()) {
    std::optional<SharedFrameBuffer> buffer = dependencies_.openFrameBuffer();
    if (!buffer) {
      fail(epoch, std::string(camera_messages::frameBufferUnavailable));
      return;
    }
    frames_->setFrameBuffer(std::move(*buffer));
  }

  if (epoch_.load() != epoch) {
    return;  // stopped while being configured: the stop wins
  }
  if (const std::optional<std::string> error = session_->start()) {
    fail(epoch, camera_messages::deviceInputFailed(*error));
    return;
  }
  reportSuccess(epoch);
}

void CameraEngine::handleSessionError(const std::string& message) {
  // From a GStreamer thread: the camera went away or refused its format while running.
  const std::uint64_t epoch = epoch_.load();
  captureQueue_.async([this, epoch, message] {
    if (shuttingDown_ || epoch_.load() != epoch || !session_) {
      return;
    }
    session_->stop();
    fail(epoch, camera_messages::deviceInputFailed(message));
  });
}

void CameraEngine::fail(std::uint64_t epoch, std::string message) {
  postToGui([this, epoch, message = QString::fromStdString(message)] {
    // A configuration the user stopped since has nothing left to report.
    if (epoch_.load() != epoch) {
      return;
    }
    setRunning(false);
    setLastError(message);
    stopBroadcastTimer();
  });
}

void CameraEngine::reportSuccess(std::uint64_t epoch) {
  postToGui([this, epoch] {
    if (epoch_.load() != epoch) {
      return;
    }
    setRunning(true);
    setLastError(std::nullopt);
    startBroadcastTimer();
  });
}

void CameraEngine::postToGui(std::function<void()> work) {
  // Dropped by Qt when the engine is gone before it runs.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void CameraEngine::setRunning(bool running) {
  // Signals are emitted only when the value changes.
  if (isRunning_ != running) {
    isRunning_ = running;
    emit isRunningChanged(running);
  }
}

void CameraEngine::setLastError(std::optional<QString> error) {
  if (lastError_ != error) {
    lastError_ = std::move(error);
    emit lastErrorChanged();
  }
}

void CameraEngine::startBroadcastTimer() {
  if (broadcastStartDate_) {
    return;  // a restart keeps the running clock
  }
  // Elapsed time is always recomputed from this start date, so timer jitter never accumulates.
  // duration_cast truncates, so 61.9 s shows as 61.
  broadcastStartDate_ = dependencies_.clock->now();
  setElapsed(0);
  broadcastTimer_.start();
}

void CameraEngine::stopBroadcastTimer() {
  broadcastTimer_.stop();
  broadcastStartDate_.reset();
  setElapsed(0);
}

void CameraEngine::tickBroadcastClock() {
  if (!broadcastStartDate_) {
    return;
  }
  const auto elapsed = dependencies_.clock->now() - *broadcastStartDate_;
  setElapsed(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

void CameraEngine::setElapsed(qint64 seconds) {
  if (broadcastElapsedSeconds_ != seconds) {
    broadcastElapsedSeconds_ = seconds;
    emit broadcastElapsedSecondsChanged(seconds);
  }
}

}  // namespace vidlark
