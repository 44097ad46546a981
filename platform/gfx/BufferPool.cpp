/*
 * Recycles 64-byte-aligned float blocks through a State shared by the pool and by the deleters of
 * the blocks it hands out. acquire takes the best-fitting kept block under the mutex or allocates
 * a fresh one. Each block's deleter holds only a weak reference, so it returns the block to State
 * while the pool lives and frees it otherwise. giveBack frees blocks beyond the byte cap, and trim
 * empties the kept list.
 */
#include "platform/gfx/BufferPool.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace vidlark::gfx {

namespace {
constexpr std::align_val_t kAlignment{64};

void freeBlock(float* block) {
  ::operator delete[](block, kAlignment);
}
}  // namespace

struct BufferPool::State {
  struct Block {
    float* data;
    std::size_t floats;
  };
  std::mutex mutex;
  std::vector<Block> free;
  std::size_t keptBytes = 0;
  std::size_t maxKeptBytes = 0;

  ~State() {
    for (const Block& b : free)
      freeBlock(b.data);
  }

  void giveBack(float* data, std::size_t floats) {
    std::lock_guard lock(mutex);
    // A block that would push the kept total past the cap is freed at once instead of kept.
    if (keptBytes + floats * sizeof(float) > maxKeptBytes) {
      freeBlock(data);
      return;
    }
    free.push_back({data, floats});
    keptBytes += floats * sizeof(float);
  }
};

BufferPool::BufferPool(std::size_t maxKeptBytes) : state_(std::make_shared<State>()) {
  state_->maxKeptBytes = maxKeptBytes;
}

BufferPool::~BufferPool() = default;

std::shared_ptr<float> BufferPool::acquire(std::size_t floats) {
  // Requests below 16 floats are raised to 16.
  floats = std::max<std::size_t>(floats, 16);
  float* data = nullptr;
  std::size_t size = floats;
  {
    std::lock_guard lock(state_->mutex);
    // The smallest kept block that fits without wasting more than half of it.
    auto best = state_->free.end();
    for (auto it = state_->free.begin(); it != state_->free.end(); ++it) {
      // For 100 floats, kept blocks of 100 to 200 floats qualify.
      if (it->floats >= floats && it->floats <= floats * 2 &&
          (best == state_->free.end() || it->floats < best->floats)) {
        best = it;
      }
    }
    if (best != state_->free.end()) {
      data = best->data;
      // The block's real size, not the request, travels to the deleter so keptBytes stays exact.
      size = best->floats;
      state_->keptBytes -= size * sizeof(float);
      state_->free.erase(best);
    }
  }
  if (data == nullptr)
    data = static_cast<float*>(::operator new[](floats * sizeof(float), kAlignment));
  std::weak_ptr<State> pool = state_;
  return std::shared_ptr<float>(data, [pool, size](float* block) {
    if (auto state = pool.lock()) {
      state->giveBack(block, size);
    } else {
      freeBlock(block);
    }
  });
}

void BufferPool::trim() {
  std::vector<State::Block> blocks;
  {
    std::lock_guard lock(state_->mutex);
    // Swapping out the list lets the blocks be freed after the lock is released.
    blocks.swap(state_->free);
    state_->keptBytes = 0;
  }
  for (const auto& b : blocks)
    freeBlock(b.data);
}

}  // namespace vidlark::gfx
