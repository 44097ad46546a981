/*
 * Opens a V4L2 output node as its streaming writer and writes one converted frame per call. open
 * checks that the node is a character device that takes video output by write(). It then sets the
 * format, tries the frame rate, starts streaming and builds the output with the sizes the driver
 * reported. NodeCloser closes the descriptor on each early return. Each writeFrame converts into
 * staging_, which is sized to a whole frame, and hands it to write() at once. Moves take the
 * descriptor and leave -1 behind, so only one object stops and closes the node. All calls to the
 * node go through the VideoNodeCalls given to open.
 */
#include "platform/cmio/LoopbackOutput.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/cmio/YuyvConverter.h"

namespace vidlark::cmio {

namespace {

Error systemError(const std::string& what) {
  // errno is read first, since building the message can run calls that overwrite it.
  const int code = errno;
  return Error{code, what + ": " + std::strerror(code)};
}

int retryIoctl(VideoNodeCalls& calls, int fd, unsigned long request, void* argument) {
  int result;
  do {
    // Only EINTR is retried. Other failures return with errno intact for systemError.
    result = calls.ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

// Closes the node on every early return of open().
class NodeCloser {
 public:
  NodeCloser(VideoNodeCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  NodeCloser(const NodeCloser&) = delete;
  NodeCloser& operator=(const NodeCloser&) = delete;
  ~NodeCloser() {
    if (fd_ >= 0) {
      calls_.close(fd_);
    }
  }
  int get() const { return fd_; }
  // After release the destructor closes nothing, so a successful open keeps its descriptor.
  int release() { return std::exchange(fd_, -1); }

 private:
  VideoNodeCalls& calls_;
  int fd_;
};

// The helper for the halves of a YUYV frame: the one given, or one of the output's own; none for BGRA frames, or
// where the system has no thread to give (the caller's thread then converts every row).
std::shared_ptr<dispatch::HelperThread> halvesHelper(std::shared_ptr<dispatch::HelperThread> given,
                                                     LoopbackPixelFormat pixelFormat) {
  // BGRA frames are copied row by row and need no helper.
  if (pixelFormat != LoopbackPixelFormat::yuyv)
    return nullptr;
  if (given != nullptr)
    return given;
  try {
    // If no thread can be started this throws std::system_error; a null helper then makes the
    // converter do every row on the caller's thread.
    return std::make_shared<dispatch::HelperThread>();
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

Result<LoopbackOutput> LoopbackOutput::open(const std::filesystem::path& node, const Format& format,
                                            std::shared_ptr<dispatch::HelperThread> helper,
                                            std::shared_ptr<VideoNodeCalls> calls) {
  const std::string name = node.string();
  // O_NONBLOCK makes a full driver queue fail with EAGAIN instead of blocking writeFrame.
  // O_NOFOLLOW refuses a final symbolic link, and O_CLOEXEC keeps the descriptor out of child
  // programs.
  NodeCloser fd(*calls, calls->open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    return systemError("cannot open " + name);
  }
  // A negative result is a failed check, zero a file that is not a character device.
  const int characterDevice = calls->isCharacterDevice(fd.get());
  if (characterDevice < 0) {
    return systemError("cannot inspect " + name);
  }
  if (characterDevice == 0) {
    return Error{ENODEV, name + " is not a video device"};
  }
  v4l2_capability capability{};
  if (retryIoctl(*calls, fd.get(), VIDIOC_QUERYCAP, &capability) != 0) {
    return systemError(name + " is not a video device");
  }
  // With V4L2_CAP_DEVICE_CAPS set, device_caps describes this node itself rather than the whole
  // device.
  const std::uint32_t caps =
      (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities;
  if ((caps & V4L2_CAP_VIDEO_OUTPUT) == 0) {
    // The loopback driver offers output only while it has no writer.
    return Error{kTakesNoOutput, name + " takes no video output now"};
  }
  if ((caps & V4L2_CAP_READWRITE) == 0) {
    return Error{ENODEV, name + " does not take video output by write()"};
  }

  const bool yuyv = format.pixelFormat == LoopbackPixelFormat::yuyv;
  v4l2_format wanted{};
  wanted.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  wanted.fmt.pix.width = static_cast<std::uint32_t>(format.width);
  wanted.fmt.pix.height = static_cast<std::uint32_t>(format.height);
  wanted.fmt.pix.pixelformat = yuyv ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_ABGR32;  // ABGR32 is B, G, R, A in memory
  wanted.fmt.pix.field = V4L2_FIELD_NONE;
  // At 1280 x 720, YUYV gives 2560 bytes per line and 1,843,200 per frame; BGRA gives 5120 per
  // line.
  wanted.fmt.pix.bytesperline = static_cast<std::uint32_t>(format.width) * (yuyv ? 2 : 4);
  wanted.fmt.pix.sizeimage = wanted.fmt.pix.bytesperline * static_cast<std::uint32_t>(format.height);
  wanted.fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
  wanted.fmt.pix.ycbcr_enc = V4L2_YCBCR_ENC_601;
  wanted.fmt.pix.quantization = V4L2_QUANTIZATION_LIM_RANGE;
  if (retryIoctl(*calls, fd.get(), VIDIOC_S_FMT, &wanted) != 0) {
    return systemError("cannot set the output format of " + name);
  }
  // S_FMT may adjust the request. Any change of size or pixel format fails the open, so no frame
  // is written that the node would misread.
  if (wanted.fmt.pix.width != static_cast<std::uint32_t>(format.width) ||
      wanted.fmt.pix.height != static_cast<std::uint32_t>(format.height) ||
      wanted.fmt.pix.pixelformat != (yuyv ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_ABGR32)) {
    return Error{EINVAL, name + " refused the output format"};
  }
  const std::size_t minimumLine = static_cast<std::size_t>(format.width) * (yuyv ? 2 : 4);
  // The driver's stride and size are kept only when large enough. A bytesperline of 0 at width
  // 1280 in YUYV becomes 2560.
  const std::size_t bytesPerLine = std::max<std::size_t>(wanted.fmt.pix.bytesperline, minimumLine);
  const std::size_t frameSize =
      std::max<std::size_t>(wanted.fmt.pix.sizeimage, bytesPerLine * static_cast<std::size_t>(format.height));

  v4l2_streamparm rate{};
  rate.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  rate.parm.output.timeperframe.numerator = 1;
  // At 30 frames per second this asks for 1/30 s per frame.
  rate.parm.output.timeperframe.denominator = static_cast<std::uint32_t>(format.framesPerSecond);
  // Some drivers take no frame rate; the frames still arrive at the pump's pace.
  retryIoctl(*calls, fd.get(), VIDIOC_S_PARM, &rate);

  // Only now does the driver count us as its writer (and give the node back when we close it).
  int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  if (retryIoctl(*calls, fd.get(), VIDIOC_STREAMON, &type) != 0) {
    return systemError("cannot start streaming to " + name);
  }

  // staging_ starts zero-filled at frameSize, so padding past each row's pixels is written as
  // zeros.
  return LoopbackOutput(std::move(calls), fd.release(), node, format, bytesPerLine, frameSize, std::move(helper));
}

LoopbackOutput::LoopbackOutput(std::shared_ptr<VideoNodeCalls> calls, int fd, std::filesystem::path node,
                               const Format& format, std::size_t bytesPerLine, std::size_t frameSize,
                               std::shared_ptr<dispatch::HelperThread> helper)
    : calls_(std::move(calls)),
      fd_(fd),
      node_(std::move(node)),
      format_(format),
      bytesPerLine_(bytesPerLine),
      staging_(frameSize, 0),
      converter_(halvesHelper(std::move(helper), format.pixelFormat)) {}

LoopbackOutput::LoopbackOutput(LoopbackOutput&& other) noexcept
    : calls_(std::move(other.calls_)),
      fd_(std::exchange(other.fd_, -1)),
      node_(std::move(other.node_)),
      format_(other.format_),
      bytesPerLine_(other.bytesPerLine_),
      staging_(std::move(other.staging_)),
      converter_(std::move(other.converter_)) {}

LoopbackOutput& LoopbackOutput::operator=(LoopbackOutput&& other) noexcept {
  if (this != &other) {
    // The node this object held is stopped and closed before another one's descriptor replaces it.
    release();
    calls_ = std::move(other.calls_);
    fd_ = std::exchange(other.fd_, -1);
    node_ = std::move(other.node_);
    format_ = other.format_;
    bytesPerLine_ = other.bytesPerLine_;
    staging_ = std::move(other.staging_);
    converter_ = std::move(other.converter_);
  }
  return *this;
}

LoopbackOutput::~LoopbackOutput() {
  release();
}

void LoopbackOutput::release() {
  // A moved-from or already released output holds -1 and has nothing to stop.
  if (fd_ < 0) {
    return;
  }
  // Closing alone would do for the driver; the stop is said first so that any driver sees an orderly end.
  int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
  // The result of STREAMOFF is ignored; the node is closed either way.
  retryIoctl(*calls_, fd_, VIDIOC_STREAMOFF, &type);
  calls_->close(std::exchange(fd_, -1));
}

void LoopbackOutput::convert(const PixelBuffer& picture, const std::uint8_t* baseAddress,
                             LoopbackPixelFormat pixelFormat, std::size_t destinationBytesPerRow,
                             std::uint8_t* destination, const YuyvConverter& converter) {
  if (pixelFormat == LoopbackPixelFormat::yuyv) {
    converter.convert(baseAddress, picture.bytesPerRow(), destination, destinationBytesPerRow, picture.width(),
                      picture.height());
    return;
  }
  // Only width * 4 bytes of each row are copied. Source padding is skipped, and destination
  // padding keeps what it held.
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width()) * 4;
  for (int y = 0; y < picture.height(); ++y) {
    std::memcpy(destination + static_cast<std::size_t>(y) * destinationBytesPerRow,
                baseAddress + static_cast<std::size_t>(y) * picture.bytesPerRow(), rowBytes);
  }
}

std::optional<Error> LoopbackOutput::writeFrame(const PixelBuffer& picture, const std::uint8_t* baseAddress) {
  // No pixels, or a picture of another size, skips the frame without an error, so the host does
  // not count the output as lost.
  if (baseAddress == nullptr || picture.width() != format_.width || picture.height() != format_.height) {
    return std::nullopt;  // nothing we can show; the next frame may be fine
  }
  convert(picture, baseAddress, format_.pixelFormat, bytesPerLine_, staging_.data(), converter_);
  ssize_t written;
  do {
    // The whole staging buffer, padding included, goes out in one write per frame.
    written = calls_->write(fd_, staging_.data(), staging_.size());
  } while (written < 0 && errno == EINTR);
  // On the nonblocking descriptor, a full queue only drops this frame.
  if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    return std::nullopt;
  }
  if (written < 0) {
    return systemError("cannot write to " + node_.string());
  }
  return std::nullopt;
}

}  // namespace vidlark::cmio
