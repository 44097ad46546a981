#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/CaptureDevice.h"
#include "platform/media/VideoFrame.h"

namespace vidlark::media {

namespace detail {
struct CaptureSessionShared;
}

// One camera pipeline: source -> (jpegdec) -> videoconvert -> videorate (at most 30 per second) -> BGRA appsink
// that keeps only the newest buffer and drops the rest. Frames reach the handler on GStreamer's streaming thread,
// sharing the decoded buffer without a copy; the handler must return quickly.
//
// configure(), start() and stop() are called from one thread (the engine's capture queue).
class CaptureSession {
 public:
  using FrameHandler = std::function<void(VideoFrame frame)>;
  // A failure while running (camera unplugged, format refused); called once per start, on a GStreamer thread.
  using ErrorHandler = std::function<void(const std::string& message)>;

  CaptureSession(FrameHandler onFrame, ErrorHandler onError);
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // Replaces the pipeline with one for this device and opens the device. The error text when it cannot.
  std::optional<std::string> configure(const CaptureDevice& device, const std::optional<CaptureFormat>& format);
  // Starts the frames flowing; the error text when the pipeline refuses to start.
  std::optional<std::string> start();
  // Stops the frames and releases the device; returns once no frame handler call is running any more.
  void stop();
  bool isRunning() const { return running_; }

  // How the configured format is read, when it had one.
  std::optional<CaptureMode> mode() const { return mode_; }

 private:
  struct Pipeline;

  void tearDown();

  std::shared_ptr<detail::CaptureSessionShared> shared_;
  std::unique_ptr<Pipeline> pipeline_;
  std::optional<CaptureMode> mode_;
  bool running_ = false;
};

}  // namespace vidlark::media
