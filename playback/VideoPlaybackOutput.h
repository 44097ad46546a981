#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "compositor/VideoFrameSource.h"
#include "platform/media/PlaybackFrameSlot.h"

namespace vidlark {

// The video player's picture lookup for the render thread: the player's slot of decoded pictures and the newest
// picture taken from it. Owned by VideoPlaybackService and handed to the compositor on its own, so that a holder
// on another thread never keeps the service itself (its player and timers) alive; once the service is gone it
// gives nothing.
class VideoPlaybackOutput final : public VideoFrameSource {
 public:
  // The newest picture, else the one kept from before; nothing without a slot. A kept picture is handed out
  // again as it is: no lock on the slot and no pixel copy.
  std::optional<media::VideoFrame> currentFrame() override;

  // GUI thread: the slot of the loaded video, or nothing.
  void setSlot(std::shared_ptr<const media::PlaybackFrameSlot> slot);
  // GUI thread: forgets the kept picture.
  void clearLastFrame();

 private:
  std::mutex mutex_;
  std::shared_ptr<const media::PlaybackFrameSlot> slot_;
  std::optional<media::VideoFrame> lastFrame_;
  std::uint64_t lastSequence_ = 0;
};

}  // namespace vidlark
