#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/VideoFrame.h"

namespace vidlark::media {

// Takes one still picture out of a video file, the way a poster frame is made: open the file, learn its duration,
// let the caller choose the moment from it, seek there and decode one picture. The picture comes out upright
// (rotation tags applied), with square pixels, in BGRA. Blocking; meant for a worker thread.
class PosterFrameGrabber {
 public:
  struct Options {
    // How far from the chosen moment the picture may lie; a key frame inside the window is taken as it is,
    // otherwise the exact picture is decoded.
    double toleranceBefore = 1.0;
    double toleranceAfter = 3.0;
    // Upper bound for each wait on the decoder (opening, seeking).
    std::chrono::milliseconds stepTimeout{10000};
  };

  // The moment in seconds to grab, counted from the first picture, given the duration in seconds (none when it
  // could not be learned).
  using TimeRule = std::function<double(std::optional<double> duration)>;

  // Why no picture came out.
  enum class Failure {
    none,
    cannotOpen,        // no such file, or GStreamer's pieces are missing
    noVideo,           // the file holds no video stream
    decodingFailed,    // GStreamer reported an error, or the stream ended without a picture
    streamingStopped,  // every streaming thread gave up without a word (an error lost inside the decoder)
    timedOut,          // a step took longer than stepTimeout
    cancelled,
  };
  struct Result {
    std::optional<VideoFrame> frame;
    Failure failure = Failure::none;
  };

  // None for a file that does not open, has no video or cannot be decoded, or when cancel becomes true.
  static std::optional<VideoFrame> grab(const std::string& path, const TimeRule& chooseTime, const Options& options,
                                        const std::atomic<bool>* cancel = nullptr);
  // The same, saying why when there is no picture.
  static Result attempt(const std::string& path, const TimeRule& chooseTime, const Options& options,
                        const std::atomic<bool>* cancel = nullptr);
};

}  // namespace vidlark::media
