/*
 * Keeps two process-wide name lists behind one mutex. Each ScopedUnavailable appends its names
 * when it is made and removes one copy of each when it ends, so nested objects naming the same
 * thing keep it listed until the last one ends. The static queries answer by searching those
 * lists.
 */
#include "platform/gfx/Unavailable.h"

#include <algorithm>
#include <mutex>

namespace vidlark::gfx {

namespace {
struct Registry {
  std::mutex mutex;
  std::vector<std::string> cannotMake;
  std::vector<std::string> noOutput;
};
Registry& registry() {
  static Registry r;
  return r;
}
// Erases only the first match, so a name added by two objects stays listed until both have removed
// it; a name not present is ignored.
void removeOnce(std::vector<std::string>& from, const std::string& name) {
  auto it = std::find(from.begin(), from.end(), name);
  if (it != from.end())
    from.erase(it);
}
}  // namespace

ScopedUnavailable::ScopedUnavailable(std::vector<std::string> cannotMake, std::vector<std::string> noOutput)
    : cannotMake_(std::move(cannotMake)), noOutput_(std::move(noOutput)) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.cannotMake.insert(r.cannotMake.end(), cannotMake_.begin(), cannotMake_.end());
  r.noOutput.insert(r.noOutput.end(), noOutput_.begin(), noOutput_.end());
}

ScopedUnavailable::~ScopedUnavailable() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& n : cannotMake_)
    removeOnce(r.cannotMake, n);
  for (const auto& n : noOutput_)
    removeOnce(r.noOutput, n);
}

bool ScopedUnavailable::canMake(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return std::find(r.cannotMake.begin(), r.cannotMake.end(), name) == r.cannotMake.end();
}

bool ScopedUnavailable::givesOutput(std::string_view name) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return std::find(r.noOutput.begin(), r.noOutput.end(), name) == r.noOutput.end();
}

}  // namespace vidlark::gfx
