#pragma once

#include <linux/videodev2.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/cmio/VideoNodeCalls.h"

namespace vidlark::cmio {

// One loopback node as its driver (v4l2loopback 0.12) treats writers, reduced to what decides whether the node
// takes one: it offers video output while no writer holds it; VIDIOC_STREAMON makes an opener its writer, and only
// such a writer gives the output back when it closes; a write() without it takes the output away for good (until
// the module is reloaded). Every call is recorded by name, in order.
class FakeLoopbackDriver final : public VideoNodeCalls {
 public:
  int open(const char* /*path*/, int /*flags*/) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("open");
    const int fd = nextFd_++;
    open_.insert(fd);
    return fd;
  }
  int isCharacterDevice(int /*fd*/) override { return 1; }
  int ioctl(int fd, unsigned long request, void* argument) override {
    std::lock_guard lock(mutex_);
    switch (request) {
      case VIDIOC_QUERYCAP: {
        calls_.push_back("QUERYCAP");
        auto& capability = *static_cast<v4l2_capability*>(argument);
        capability.device_caps = V4L2_CAP_READWRITE | V4L2_CAP_STREAMING | (offersOutput_ ? V4L2_CAP_VIDEO_OUTPUT : 0);
        capability.capabilities = capability.device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
      }
      case VIDIOC_S_FMT: {
        calls_.push_back("S_FMT");
        auto& format = *static_cast<v4l2_format*>(argument);
        if (format.type != V4L2_BUF_TYPE_VIDEO_OUTPUT) {
          return fail(EINVAL);
        }
        format.fmt.pix.bytesperline = format.fmt.pix.width * 2;
        format.fmt.pix.sizeimage = format.fmt.pix.bytesperline * format.fmt.pix.height;
        formats_.push_back(format.fmt.pix);
        return 0;
      }
      case VIDIOC_S_PARM:
        calls_.push_back("S_PARM");
        return 0;
      case VIDIOC_STREAMON:
        calls_.push_back("STREAMON");
        if (*static_cast<int*>(argument) != V4L2_BUF_TYPE_VIDEO_OUTPUT) {
          return fail(EINVAL);
        }
        if (streamOnFailures_ > 0) {
          --streamOnFailures_;
          return fail(ENOMEM);
        }
        writers_.insert(fd);
        offersOutput_ = false;
        return 0;
      case VIDIOC_STREAMOFF:
        calls_.push_back("STREAMOFF");
        return 0;
      default:
        return fail(ENOTTY);
    }
  }
  ssize_t write(int /*fd*/, const void* /*bytes*/, std::size_t length) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("write");
    offersOutput_ = false;
    if (writeFailures_ > 0) {
      --writeFailures_;
      return fail(EIO);
    }
    lastWriteLength_ = length;
    return static_cast<ssize_t>(length);
  }
  int close(int fd) override {
    std::lock_guard lock(mutex_);
    calls_.push_back("close");
    if (writers_.erase(fd) > 0) {
      offersOutput_ = true;
    }
    open_.erase(fd);
    return 0;
  }

  // Another program took the node, or a writer that never streamed left it so.
  void takeOutputAway() {
    std::lock_guard lock(mutex_);
    offersOutput_ = false;
  }
  void giveOutputBack() {
    std::lock_guard lock(mutex_);
    offersOutput_ = true;
  }
  void failNextWrites(int count) {
    std::lock_guard lock(mutex_);
    writeFailures_ = count;
  }
  void failNextStreamOns(int count) {
    std::lock_guard lock(mutex_);
    streamOnFailures_ = count;
  }

  bool offersOutput() const {
    std::lock_guard lock(mutex_);
    return offersOutput_;
  }
  std::size_t openCount() const {
    std::lock_guard lock(mutex_);
    return open_.size();
  }
  std::size_t lastWriteLength() const {
    std::lock_guard lock(mutex_);
    return lastWriteLength_;
  }
  std::vector<v4l2_pix_format> formats() const {
    std::lock_guard lock(mutex_);
    return formats_;
  }
  // The calls since the last take, writes after the first of a run folded into it.
  std::vector<std::string> takeCalls() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> folded;
    for (const auto& call : calls_) {
      if (call != "write" || folded.empty() || folded.back() != "write") {
        folded.push_back(call);
      }
    }
    calls_.clear();
    return folded;
  }

 private:
  static int fail(int code) {
    errno = code;
    return -1;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::vector<v4l2_pix_format> formats_;
  std::set<int> open_;
  std::set<int> writers_;
  bool offersOutput_ = true;
  int writeFailures_ = 0;
  int streamOnFailures_ = 0;
  std::size_t lastWriteLength_ = 0;
  int nextFd_ = 100;
};

}  // namespace vidlark::cmio
