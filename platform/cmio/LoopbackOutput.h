#pragma once

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cmio/Error.h"
#include "platform/cmio/PixelBuffer.h"
#include "platform/cmio/VideoNodeCalls.h"
#include "platform/cmio/YuyvConverter.h"

namespace vidlark::cmio {

// The pixel format written to the loopback node. Most call programs do not take BGRA, so YUYV is the default.
enum class LoopbackPixelFormat { yuyv, bgra };

// A loopback video node opened as its streaming writer: format set, then VIDIOC_STREAMON, then one write() per
// frame; VIDIOC_STREAMOFF and close when it goes. The driver counts only a writer that started streaming as its
// writer, and only such a writer hands the node's output capability back when it closes, so that the node takes a
// writer again after this one stops (a reader held open across the stop keeps its stream).
class LoopbackOutput {
 public:
  // The code of open()'s error for a node that takes no video output now: another program is its writer, or the
  // driver still counts an earlier writer that never gave the node back.
  static constexpr int kTakesNoOutput = EBUSY;

  struct Format {
    int width = 1280;
    int height = 720;
    int framesPerSecond = 30;
    LoopbackPixelFormat pixelFormat = LoopbackPixelFormat::yuyv;
  };

  // Opens the node (it must be a character device that takes video output by write()), sets format and frame rate
  // and starts streaming. YUYV frames are converted in two halves, the lower one on `helper` (one of the output's
  // own when none is given). `calls` reach the node (the system's by default).
  static Result<LoopbackOutput> open(const std::filesystem::path& node, const Format& format,
                                     std::shared_ptr<dispatch::HelperThread> helper = nullptr,
                                     std::shared_ptr<VideoNodeCalls> calls = VideoNodeCalls::system());

  LoopbackOutput(LoopbackOutput&& other) noexcept;
  LoopbackOutput& operator=(LoopbackOutput&& other) noexcept;
  LoopbackOutput(const LoopbackOutput&) = delete;
  LoopbackOutput& operator=(const LoopbackOutput&) = delete;
  ~LoopbackOutput();

  // Converts the BGRA picture to the node's format and writes it. A full driver queue drops the frame quietly;
  // other failures (the node went away) are returned.
  std::optional<Error> writeFrame(const PixelBuffer& picture, const std::uint8_t* baseAddress);

  const std::filesystem::path& node() const { return node_; }
  const Format& format() const { return format_; }
  std::size_t frameSize() const { return staging_.size(); }
  // The converted frame last written (for inspection).
  const std::vector<std::uint8_t>& lastFrame() const { return staging_; }

  // Converts without writing; the same path writeFrame takes (which passes its own converter, to convert YUYV on
  // two threads; the default converts on the caller's alone). Used by tests and benchmarks.
  static void convert(const PixelBuffer& picture, const std::uint8_t* baseAddress, LoopbackPixelFormat pixelFormat,
                      std::size_t destinationBytesPerRow, std::uint8_t* destination,
                      const YuyvConverter& converter = YuyvConverter(nullptr));

 private:
  LoopbackOutput(std::shared_ptr<VideoNodeCalls> calls, int fd, std::filesystem::path node, const Format& format,
                 std::size_t bytesPerLine, std::size_t frameSize, std::shared_ptr<dispatch::HelperThread> helper);
  // Stops streaming and closes the node.
  void release();

  std::shared_ptr<VideoNodeCalls> calls_;
  int fd_ = -1;
  std::filesystem::path node_;
  Format format_;
  std::size_t bytesPerLine_ = 0;
  std::vector<std::uint8_t> staging_;
  YuyvConverter converter_;
};

}  // namespace vidlark::cmio
