#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/cmio/FourCharCode.h"

namespace vidlark::cmio {

// One picture's pixel memory. Its base address is only available between lockBaseAddress and unlockBaseAddress.
class PixelBuffer {
 public:
  enum class LockFlags { readWrite, readOnly };
  using Storage = std::unique_ptr<std::uint8_t[], void (*)(std::uint8_t*)>;
  // Takes the memory back when the buffer goes (a pool recycles it).
  using Recycler = std::function<void(Storage)>;

  PixelBuffer(Storage storage, FourCharCode pixelFormat, int width, int height, std::size_t bytesPerRow,
              Recycler recycler = {});
  ~PixelBuffer();
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  FourCharCode pixelFormatType() const { return pixelFormat_; }
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  std::size_t dataSize() const { return bytesPerRow_ * static_cast<std::size_t>(height_); }

  void lockBaseAddress(LockFlags flags = LockFlags::readWrite);
  void unlockBaseAddress();
  // Null while the buffer is not locked, or when it has no memory of its own.
  std::uint8_t* baseAddress() const { return lockCount_ > 0 ? storage_.get() : nullptr; }

 private:
  Storage storage_;
  FourCharCode pixelFormat_;
  int width_;
  int height_;
  std::size_t bytesPerRow_;
  int lockCount_ = 0;
  Recycler recycler_;
};

// Locks a buffer's base address for the life of the object.
class PixelBufferLock {
 public:
  PixelBufferLock(PixelBuffer& buffer, PixelBuffer::LockFlags flags) : buffer_(buffer) {
    buffer_.lockBaseAddress(flags);
  }
  ~PixelBufferLock() { buffer_.unlockBaseAddress(); }
  PixelBufferLock(const PixelBufferLock&) = delete;
  PixelBufferLock& operator=(const PixelBufferLock&) = delete;

  std::uint8_t* baseAddress() const { return buffer_.baseAddress(); }

 private:
  PixelBuffer& buffer_;
};

}  // namespace vidlark::cmio
