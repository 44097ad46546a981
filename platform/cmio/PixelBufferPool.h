#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/cmio/Error.h"
#include "platform/cmio/FourCharCode.h"
#include "platform/cmio/PixelBuffer.h"
#include "platform/cmio/Status.h"

namespace vidlark::cmio {

struct PixelBufferAttributes {
  int width = 0;
  int height = 0;
  FourCharCode pixelFormatType = kPixelFormat32BGRA;
  // Rows are padded up to a multiple of this many bytes.
  std::size_t bytesPerRowAlignment = 64;
};

struct PixelBufferPoolAuxAttributes {
  // Taking a buffer fails while this many are out; none means no limit.
  std::optional<std::size_t> allocationThreshold;
};

// Recycles equal pixel buffers: a buffer whose last holder lets go returns to the pool, so a steady stream of
// frames allocates pixel memory only for the buffers out at the same time.
class PixelBufferPool {
 public:
  struct Created {
    Status status = Status::success;
    std::shared_ptr<PixelBuffer> buffer;
  };

  // Fails for a size that is not positive, an unknown pixel format or an alignment of 0.
  static Result<std::shared_ptr<PixelBufferPool>> create(const PixelBufferAttributes& attributes);

  Created createPixelBuffer(const PixelBufferPoolAuxAttributes& aux = {});

  const PixelBufferAttributes& attributes() const { return attributes_; }
  std::size_t bytesPerRow() const { return bytesPerRow_; }
  // Buffers handed out and not yet returned.
  std::size_t outstandingCount() const;
  // Simulates buffers whose memory cannot be reached (test hosts): they are handed out without a base address.
  void setHandsOutBuffersWithoutMemory(bool without) { withoutMemory_ = without; }

  explicit PixelBufferPool(const PixelBufferAttributes& attributes, std::size_t bytesPerRow);

 private:
  struct Shared {
    std::mutex mutex;
    std::vector<PixelBuffer::Storage> free;
    std::size_t outstanding = 0;
  };

  PixelBufferAttributes attributes_;
  std::size_t bytesPerRow_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::atomic<bool> withoutMemory_{false};
};

}  // namespace vidlark::cmio
