/*
 * Validates the attributes once and derives a padded row length. Then it hands out shared
 * PixelBuffers whose memory comes from a free list in a mutex-guarded Shared block. Each buffer's
 * recycler holds only a weak pointer to that block, so memory returns to the list while the pool
 * lives.
 */
#include "platform/cmio/PixelBufferPool.h"

#include <cstdlib>
#include <cstring>

namespace vidlark::cmio {

namespace {

constexpr std::size_t kMemoryAlignment = 64;

void freeStorage(std::uint8_t* memory) {
  std::free(memory);
}

PixelBuffer::Storage allocateStorage(std::size_t size) {
  // aligned_alloc needs a size that is a multiple of the alignment, so a request for 4000 bytes
  // becomes 4032. New memory starts with every byte zero. A failed allocation yields an empty
  // Storage.
  const std::size_t rounded = (size + kMemoryAlignment - 1) / kMemoryAlignment * kMemoryAlignment;
  auto* memory = static_cast<std::uint8_t*>(std::aligned_alloc(kMemoryAlignment, rounded));
  if (memory != nullptr) {
    std::memset(memory, 0, rounded);
  }
  return PixelBuffer::Storage(memory, &freeStorage);
}

}  // namespace

Result<std::shared_ptr<PixelBufferPool>> PixelBufferPool::create(const PixelBufferAttributes& attributes) {
  if (attributes.width <= 0 || attributes.height <= 0) {
    return Error{statusCode(Status::invalidArgument), "the pixel buffer size must be positive"};
  }
  if (attributes.pixelFormatType != kPixelFormat32BGRA) {
    return Error{statusCode(Status::invalidArgument),
                 "unsupported pixel format '" + fourCharCodeString(attributes.pixelFormatType) + "'"};
  }
  if (attributes.bytesPerRowAlignment == 0) {
    return Error{statusCode(Status::invalidArgument), "the row alignment must be positive"};
  }
  const std::size_t tight = static_cast<std::size_t>(attributes.width) * 4;
  const std::size_t alignment = attributes.bytesPerRowAlignment;
  // Width 1000 gives 4000 tight bytes, rounded up to 4032 with an alignment of 64. Width 1280
  // gives 5120, which is already a multiple.
  const std::size_t bytesPerRow = (tight + alignment - 1) / alignment * alignment;
  return std::make_shared<PixelBufferPool>(attributes, bytesPerRow);
}

PixelBufferPool::PixelBufferPool(const PixelBufferAttributes& attributes, std::size_t bytesPerRow)
    : attributes_(attributes), bytesPerRow_(bytesPerRow) {}

PixelBufferPool::Created PixelBufferPool::createPixelBuffer(const PixelBufferPoolAuxAttributes& aux) {
  PixelBuffer::Storage storage(nullptr, &freeStorage);
  {
    std::lock_guard lock(shared_->mutex);
    // The limit counts buffers not yet returned. With a threshold of 3 and three out, a fourth
    // call fails until one is released.
    if (aux.allocationThreshold && shared_->outstanding >= *aux.allocationThreshold) {
      return {Status::wouldExceedAllocationThreshold, nullptr};
    }
    if (!shared_->free.empty()) {
      storage = std::move(shared_->free.back());
      shared_->free.pop_back();
    }
    // The count is raised under the same lock as the threshold check, so two callers cannot both
    // take the last slot. The failure path below undoes the increment.
    ++shared_->outstanding;
  }
  if (withoutMemory_.load()) {
    // Resetting frees any recycled memory through its deleter, so this buffer's baseAddress stays
    // null even while locked.
    storage.reset();
  } else if (!storage) {
    storage = allocateStorage(bytesPerRow_ * static_cast<std::size_t>(attributes_.height));
    if (!storage) {
      std::lock_guard lock(shared_->mutex);
      --shared_->outstanding;
      return {Status::allocationFailed, nullptr};
    }
  }
  // The last holder hands the memory back; if the pool is gone by then, it is freed.
  std::weak_ptr<Shared> weakShared = shared_;
  auto buffer =
      std::make_shared<PixelBuffer>(std::move(storage), attributes_.pixelFormatType, attributes_.width,
                                    attributes_.height, bytesPerRow_, [weakShared](PixelBuffer::Storage memory) {
                                      // Only a live pool takes the memory back and lowers the
                                      // count. Otherwise the Storage dies here and its deleter
                                      // frees it.
                                      if (auto shared = weakShared.lock()) {
                                        std::lock_guard lock(shared->mutex);
                                        shared->free.push_back(std::move(memory));
                                        --shared->outstanding;
                                      }
                                    });
  return {Status::success, std::move(buffer)};
}

std::size_t PixelBufferPool::outstandingCount() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->outstanding;
}

}  // namespace vidlark::cmio
