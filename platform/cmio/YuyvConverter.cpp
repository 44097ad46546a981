#include "platform/cmio/YuyvConverter.h"

#include <libyuv/convert_from_argb.h>

namespace vidlark::cmio {

void convertBgraToYuyv(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                       std::size_t destinationBytesPerRow, int width, int height) {
  // libyuv's "ARGB" is B, G, R, A in memory, and its YUY2 is YUYV with BT.601 limited-range coefficients; its
  // vector rows do the 1280 x 720 frame in a fraction of a millisecond.
  libyuv::ARGBToYUY2(source, static_cast<int>(sourceBytesPerRow), destination, static_cast<int>(destinationBytesPerRow),
                     width, height);
}

YuyvConverter::YuyvConverter() : helper_([this] { helperLoop(); }) {}

YuyvConverter::~YuyvConverter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  helper_.join();
}

void YuyvConverter::convert(const std::uint8_t* source, std::size_t sourceBytesPerRow, std::uint8_t* destination,
                            std::size_t destinationBytesPerRow, int width, int height) {
  const int upper = height / 2;
  if (upper == 0) {
    convertBgraToYuyv(source, sourceBytesPerRow, destination, destinationBytesPerRow, width, height);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    job_ = {source + static_cast<std::size_t>(upper) * sourceBytesPerRow,
            sourceBytesPerRow,
            destination + static_cast<std::size_t>(upper) * destinationBytesPerRow,
            destinationBytesPerRow,
            width,
            height - upper};
    pending_ = true;
  }
  wake_.notify_one();
  convertBgraToYuyv(source, sourceBytesPerRow, destination, destinationBytesPerRow, width, upper);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !pending_; });
}

void YuyvConverter::helperLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_)
      return;  // stopping, nothing left to do
    const Rows rows = job_;
    lock.unlock();
    convertBgraToYuyv(rows.source, rows.sourceBytesPerRow, rows.destination, rows.destinationBytesPerRow, rows.width,
                      rows.height);
    lock.lock();
    pending_ = false;
    done_.notify_one();
  }
}

}  // namespace vidlark::cmio
