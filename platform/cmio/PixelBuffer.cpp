/*
 * Owns one picture's memory and counts nested locks, so baseAddress is non-null only while at
 * least one lock is held. On destruction it passes the memory to the recycler, if one was given.
 */
#include "platform/cmio/PixelBuffer.h"

#include <cassert>

namespace vidlark::cmio {

PixelBuffer::PixelBuffer(Storage storage, FourCharCode pixelFormat, int width, int height, std::size_t bytesPerRow,
                         Recycler recycler)
    : storage_(std::move(storage)),
      pixelFormat_(pixelFormat),
      width_(width),
      height_(height),
      bytesPerRow_(bytesPerRow),
      recycler_(std::move(recycler)) {}

PixelBuffer::~PixelBuffer() {
  if (recycler_) {
    recycler_(std::move(storage_));
  }
}

void PixelBuffer::lockBaseAddress(LockFlags /*flags*/) {
  ++lockCount_;
}

void PixelBuffer::unlockBaseAddress() {
  assert(lockCount_ > 0);
  // Without asserts, an unmatched unlock is ignored so the count never goes below zero.
  if (lockCount_ > 0) {
    --lockCount_;
  }
}

}  // namespace vidlark::cmio
