/*
 * Collects every log record in one vector guarded by one mutex. Records may arrive from any thread
 * while a test reads copies of them.
 */
#include "testing/log/CapturingSink.h"

#include <algorithm>

namespace vidlark::log {

void CapturingSink::write(const Record& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<Record> CapturingSink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

// Built under the lock, so the list matches one moment of records_.
std::vector<std::string> CapturingSink::messages() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> result;
  result.reserve(records_.size());
  for (const Record& record : records_) {
    result.push_back(record.message);
  }
  return result;
}

// Matches on the message text only. An empty fragment is found in any message, so it is true
// whenever a record exists.
bool CapturingSink::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(records_.begin(), records_.end(),
                     [&](const Record& record) { return record.message.find(fragment) != std::string::npos; });
}

void CapturingSink::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

}  // namespace vidlark::log
