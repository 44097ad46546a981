#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/Logger.h"

namespace vidlark::log {

// Keeps every record in memory, for tests that check what was logged.
class CapturingSink final : public Sink {
 public:
  void write(const Record& record) override;
  std::vector<Record> records() const;
  std::vector<std::string> messages() const;
  bool contains(std::string_view fragment) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace vidlark::log
