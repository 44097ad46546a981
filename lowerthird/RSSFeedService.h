#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "lowerthird/TimerScheduler.h"
#include "platform/net/Fetcher.h"
#include "settings/SharedSettings.h"

namespace vidlark::lowerthird {

enum class RSSFeedServiceError { parseFailed, noHeadlines };

QString description(RSSFeedServiceError error);

// Turns an RSS or Atom feed into a headline ticker for the bar: the first twelve item or entry titles joined by the
// marquee separator, fetched at once and then every 300 seconds while RSS mode is on. The ticker is published to
// the windows and stored for the renderer; a failed fetch keeps the last good ticker and publishes a message.
// Lives on the GUI thread; fetches are never cancelled.
class RSSFeedService : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kRefreshInterval{300};
  static constexpr int kMaxHeadlines = 12;

  RSSFeedService(SharedSettings settings, net::Fetcher& fetcher, TimerScheduler& timers, QObject* parent = nullptr);
  ~RSSFeedService() override;

  const QString& displayText() const { return displayText_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  const std::optional<QString>& cachedURLString() const { return cachedURLString_; }
  bool isRunning() const { return timer_ != nullptr; }

  // The RSS switch and the feed address as typed: runs for a usable address while on, goes idle otherwise.
  void update(bool enabled, const QString& urlString);
  // Fetches the feed now; ends with a new display text or a new last error.
  void refresh(const QString& urlString);

  // The ticker for a list of headlines: the first twelve, each cut to TextLimits::title and isolated (each keeps its
  // own direction and its place in the order), joined by the separator and cut to TextLimits::ticker.
  static QString tickerText(const QStringList& titles);

 signals:
  void displayTextChanged(const QString& displayText);
  void lastErrorChanged(const std::optional<QString>& lastError);

 private:
  void start(const QString& urlString);
  void publish(const QString& ticker);
  void fail(const QString& description);
  void setLastError(std::optional<QString> error);

  SharedSettings settings_;
  net::Fetcher& fetcher_;
  TimerScheduler& timers_;

  QString displayText_;
  std::optional<QString> lastError_;
  std::unique_ptr<RepeatingTimer> timer_;
  std::optional<QString> cachedURLString_;
};

}  // namespace vidlark::lowerthird
