#include "effects/KeptAssetMaker.h"

namespace vidlark::effects {

void KeptAssetMaker::makeLater(const std::string& key, Job make) {
  if (!executor_) {
    make();
    return;
  }
  {
    std::lock_guard lock(pending_->mutex);
    if (!pending_->keys.insert(key).second)
      return;
  }
  // The job holds the pending set, not the maker: it may finish after the maker is gone.
  executor_([pending = pending_, key, make = std::move(make)] {
    make();
    std::lock_guard lock(pending->mutex);
    pending->keys.erase(key);
  });
}

}  // namespace vidlark::effects
