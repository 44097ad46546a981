#pragma once

#include <cstddef>
#include <memory>

namespace vidlark::gfx {

// Recycles the large float blocks that every frame needs, so that a frame does not pay the page faults of fresh
// allocations. A block handed out returns to the pool when its last owner lets it go (or is freed if the pool is
// gone by then). Thread-safe.
class BufferPool {
 public:
  explicit BufferPool(std::size_t maxKeptBytes = std::size_t{512} << 20);
  ~BufferPool();
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // A block of at least `floats` floats, 64-byte aligned, contents undefined.
  std::shared_ptr<float> acquire(std::size_t floats);
  // Frees every block that is not in use.
  void trim();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace vidlark::gfx
