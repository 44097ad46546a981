#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "platform/update/UpdateConfiguration.h"
#include "platform/update/UpdateFeed.h"

namespace vidlark::net {
class Fetcher;
}

namespace vidlark::update {

struct UpdateCheckResult {
  enum class Outcome { notConfigured, upToDate, available, failed };
  Outcome outcome = Outcome::failed;
  std::optional<UpdateFeed> update;  // the offered build, when available
  QString reason;                    // why it failed
};

// One check: fetch the feed and its signature, verify the signature over the exact feed bytes, parse, and offer the
// feed only when its build is strictly newer than this one. Anything unsigned, badly signed or unreadable is a
// failure, never "up to date".
class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  explicit UpdateChecker(UpdateConfiguration configuration, QObject* parent = nullptr);
  ~UpdateChecker() override;

  void check(std::function<void(const UpdateCheckResult&)> done);
  const UpdateConfiguration& configuration() const { return configuration_; }

 private:
  UpdateConfiguration configuration_;
  net::Fetcher* fetcher_;
};

}  // namespace vidlark::update
