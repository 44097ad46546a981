/*
 * Gives the render thread the newest decoded picture from the player's slot and keeps a copy of
 * it. An unchanged slot sequence returns the kept picture without asking the slot again. One mutex
 * guards the slot, the kept picture and the sequence.
 */
#include "playback/VideoPlaybackOutput.h"

#include <utility>

namespace vidlark {

std::optional<media::VideoFrame> VideoPlaybackOutput::currentFrame() {
  std::lock_guard lock(mutex_);
  if (!slot_) {
    return std::nullopt;
  }
  const std::uint64_t sequence = slot_->sequence();
  if (sequence != lastSequence_) {
    if (auto frame = slot_->latest()) {
      lastSequence_ = frame->sequence;
      lastFrame_ = std::move(frame);
    }
  }
  return lastFrame_;
}

void VideoPlaybackOutput::setSlot(std::shared_ptr<const media::PlaybackFrameSlot> slot) {
  // Declared before the lock, so the old slot is released only after the mutex is unlocked.
  std::shared_ptr<const media::PlaybackFrameSlot> previous;
  std::lock_guard lock(mutex_);
  previous = std::exchange(slot_, std::move(slot));
  lastSequence_ = 0;  // sequence numbers belong to one slot
}

void VideoPlaybackOutput::clearLastFrame() {
  // Same order as in setSlot: the old picture is destroyed outside the lock.
  std::optional<media::VideoFrame> previous;
  std::lock_guard lock(mutex_);
  previous = std::exchange(lastFrame_, std::nullopt);
  lastSequence_ = 0;  // the slot's current picture counts as new again
}

}  // namespace vidlark
